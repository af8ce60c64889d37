#pragma once

// Qt
#include <QChar>
#include <QList>
#include <QValidator>

// Keeps the characters that a Windows file name may not hold out of the line
// edits whose text becomes part of a new file name.
class file_name_validator : public QValidator
{
    Q_OBJECT

public:
    explicit file_name_validator(QObject* parent = nullptr);

    // Invalid (pos at the first occurrence of the first forbidden character
    // found, in the order of `forbidden`) or Acceptable; never Intermediate.
    State validate(QString& input, int& pos) const override;
    // Removes every forbidden character.
    void fixup(QString& input) const override;

private:
    QList<QChar> forbidden;
};
