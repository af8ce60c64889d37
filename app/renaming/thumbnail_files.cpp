/*
 * Storage for the mutex and the path set it guards.
 */
#include "renaming/thumbnail_files.h"

QMutex thumbnail_files_mutex;
QSet<QString> thumbnail_files_in_use;
