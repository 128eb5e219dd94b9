#!/usr/bin/env bash
# Takes docs/ide-designer.png: krvdev's main window on the Design page with a small form of a
# dozen controls, the object inspector beside it and the palette above, on a virtual X display.
# With "controls" after the output, the form holds the controls the engine draws itself instead
# (docked toolbar, page and tab controls, string grid, labels, status bar panels), as in
# docs/ide-designer-controls.png; with "panels", panels, a radio group, shapes, a bevel, track and
# scroll bars, a notebook, speed buttons, a paint box, a container and a splitter, as in
# docs/ide-designer-panels.png; with "scrollbox", two scroll boxes with the controls they hold and a
# toolbar straight on the form, as in docs/ide-designer-scrollbox.png.
#   scripts/screenshot-designer.sh [OUTPUT.png] [controls|panels|scrollbox]
# Builds the shell's test binary and runs its Design page test under xvfb-run, which saves the
# window when KORVEL_SCREENSHOT names a file. KORVEL_JOBS and KORVEL_BUILD_DIR: see
# scripts/screenshot-lib.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/ide-designer.png}
test=DesignPageWithADozenControlsFitsTheWindow
if [ "${2:-}" = controls ]; then test=DesignPageShowsTheEnginesOwnControls; fi
if [ "${2:-}" = panels ]; then test=DesignPageShowsPanelsBarsAndShapes; fi
if [ "${2:-}" = scrollbox ]; then test=DesignPageShowsScrollBoxesWithTheirControls; fi
source scripts/screenshot-lib.sh
screenshot_build korvel_shell_tests
mkdir -p "$(dirname "$output")"
KORVEL_SCREENSHOT="$(realpath -m "$output")" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$dir/ide/shell/tests/korvel_shell_tests" --gtest_filter="DesignerWiringTest.$test"
echo "wrote $output"
