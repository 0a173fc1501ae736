#!/usr/bin/env bash
# The main job: installs what it needs, builds the libraries and the host program, and has the
# host put the sample letter into an engine window, replay a few keys and write the picture, and
# the print preview of it as a second picture; then the same with the RTF letter loaded as a file,
# and a picture with its header and footer panes shown; then a rich-text control loads the RTF
# letter, a script calls its functions (each call and result, and each event it raises, go to
# script.txt), the keys go to its focus, it is pictured and its document is written back as RTF.
# Before the keys the host opens the library's Paragraph dialog on the control's engine (a tab stop
# of 2,5 typed, Add, OK) and its Replace Font dialog on the caret's screen font (14 points, OK, then
# the size goes to the first line); both dialogs are pictured, both results go to script.txt, and
# the control's RTF and its printed PDF, control.pdf, show the tab and the size. Then the control's
# property sheet opens: "Tabs Visible" is checked, the General and Print Specifications pages are
# pictured (general.png, printspec.png), OK; its answer goes to script.txt and control.png shows the
# tab marks. Then (--format) the script makes the first line bold, centred and red, copies it as RTF
# into the footer, gives the control a light background and a left print margin of 1.5 units and
# searches for "Hello"; the control prints itself, so control.pdf shows the line, the footer and the
# margin. The keys go to the control, whose shortcuts centre the typed line (Ctrl+E) and raise its
# last word (Ctrl+Shift+=); then (--bold) the script selects the typed line's first word, which is
# plain (the first line's is bold already), and the host clicks the icon bar's Bold part with the
# mouse: rtcGetText(0) before and after goes to script.txt, and control.png shows the ruler, the tab
# bar and the icon bar, the word bold and Bold down.
# The RTF letter is also printed on the virtual printer, its job's PDF copied to letter.pdf.
# The control is made without a file and loads the letter with rtcInsertDocument (replace 1); after
# the picture it saves the document with rtcSaveDocument as RTF and as text (saved.rtf, saved.txt),
# is pictured in its print preview between rtcPreview(1) and rtcPreview(0) (preview.png), and
# prints pages 1 and 2 with rtcPrint(1, "1-2", 1, 0) on the printer WIN.INI names (control.pdf);
# each call and its result goes to script.txt.
# KW_JOBS sets the build jobs (all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${KW_JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target kwhost
mkdir -p build/main
KW_LIBRARY_PATH="$PWD/build/default/lib" build/default/bin/kwhost --size 820x440 \
  --keys samples/edit.keys --out build/main/letter.png --preview build/main/letter-preview.png \
  samples/letter.txt >/dev/null
KW_LIBRARY_PATH="$PWD/build/default/lib" build/default/bin/kwhost --size 820x440 \
  --keys samples/edit.keys --out build/main/letter-rtf.png --panes build/main/letter-panes.png \
  --pdf build/main/letter.pdf samples/letter.rtf >/dev/null
KW_LIBRARY_PATH="$PWD/build/default/lib" build/default/bin/kwhost --control --script build/main/script.txt \
  --dialogs build/main --format --bold --pdf build/main/control.pdf --saved build/main --preview build/main/preview.png \
  --rtf-out build/main/letter-out.rtf --size 820x440 --keys samples/edit.keys --out build/main/control.png samples/letter.rtf >/dev/null
echo "picture: $PWD/build/main/letter.png"
echo "preview: $PWD/build/main/letter-preview.png"
echo "RTF picture: $PWD/build/main/letter-rtf.png"
echo "header and footer panes: $PWD/build/main/letter-panes.png"
echo "pdf: $PWD/build/main/letter.pdf"
echo "control picture: $PWD/build/main/control.png"
echo "script calls and events: $PWD/build/main/script.txt"
echo "control RTF: $PWD/build/main/letter-out.rtf"
echo "paragraph dialog: $PWD/build/main/paragraph.png"
echo "font dialog: $PWD/build/main/font.png"
echo "control sheet, General: $PWD/build/main/general.png"
echo "control sheet, Print Specifications: $PWD/build/main/printspec.png"
echo "control pdf (rtcPrint, pages 1-2): $PWD/build/main/control.pdf"
echo "control saved RTF: $PWD/build/main/saved.rtf"
echo "control saved text: $PWD/build/main/saved.txt"
echo "control preview (rtcPreview): $PWD/build/main/preview.png"
