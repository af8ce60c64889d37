#!/usr/bin/env bash
# Fails when a translation source lacks a finished translation for a text in
# the code: updates a temporary copy of every .ts file from the sources with
# lupdate, then reads lrelease's report. The English file holds the plural
# forms only: every text counted with %n needs them.
# Usage: check_translations.sh <source dir> <lupdate> <lrelease>
set -u
src=$1
lupdate=$2
lrelease=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

check() { # <ts name> <source folder> [lupdate option]
  local name=$1 folder=$2 option=${3:-}
  cp "$src/resources/translations/$name.ts" "$tmp/$name.ts"
  "$lupdate" -silent -no-obsolete -locations none $option -recursive "$src/$folder" -ts "$tmp/$name.ts" >/dev/null 2>&1 \
    || { echo "FAIL: lupdate failed for $name.ts"; failed=1; return; }
  local report
  report=$("$lrelease" "$tmp/$name.ts" -qm "$tmp/$name.qm" 2>&1)
  local unfinished ignored
  unfinished=$(sed -n 's/.*and \([0-9]*\) unfinished.*/\1/p' <<<"$report")
  ignored=$(sed -n 's/.*Ignored \([0-9]*\) untranslated.*/\1/p' <<<"$report")
  if [ -z "$unfinished" ]; then
    echo "FAIL: $name.ts: unexpected lrelease report:"; echo "$report"; failed=1; return
  fi
  if [ "${unfinished:-0}" != 0 ] || [ -n "$ignored" ]; then
    echo "FAIL: $name.ts has ${unfinished:-0} unfinished and ${ignored:-0} untranslated texts:"
    # Name the texts: every message still marked unfinished after the update.
    awk '/<name>/{ctx=$0; gsub(/ *<\/?name>/,"",ctx)} /<source>/{s=$0} /type="unfinished"/{sub(/ *<source>/,"",s); sub(/<\/source>/,"",s); print "  [" ctx "] " s}' "$tmp/$name.ts"
    failed=1
  else
    echo "ok: $name.ts ($(sed -n 's/.*Generated \([0-9]*\) translation.*/\1/p' <<<"$report") translations)"
  fi
}

for lang in de fr it es; do
  check "toolkit_$lang" ost_toolkit
done
check de app
check en app -pluralonly

# German texts quote with „…“, never with straight or single quotes.
for name in de toolkit_de; do
  quoted=$(perl -0777 -ne 'while (/<(translation|numerusform)\b[^>]*>(.*?)<\/\1>/sg) {
      my $text = $2; print "  $text\n" if $text =~ /"|&quot;|\x27[^\x27]*\x27|&apos;.*?&apos;/ }' \
    "$src/resources/translations/$name.ts")
  if [ -n "$quoted" ]; then
    echo "FAIL: $name.ts quotes with other marks than „…“:"; echo "$quoted"; failed=1
  fi
done
exit $failed
