#!/bin/sh
# Runs the VS Code extension's tests in a scratch copy of the extension, so that the source folder
# gets no node_modules: npm ci installs what package-lock.json names, npm test runs the tests, and
# npm run package must produce the .vsix. Exits 77, which CTest reports as skipped, when Node.js
# (18 or later) or npm is missing.
#
# Usage: test.sh [SCRATCH_FOLDER]    (default: a temporary folder, removed afterwards)
set -eu

source_dir=$(cd "$(dirname "$0")" && pwd)

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian: apt-get install nodejs npm)"
    exit 77
  fi
done
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "SKIPPED: node $(node --version) has no test runner; 18 or later is needed"
  exit 77
fi

if [ $# -ge 1 ]; then
  scratch=$1
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
copy="$scratch/extension"
rm -rf "$copy"
mkdir -p "$copy"
for entry in "$source_dir"/* "$source_dir"/.vscodeignore; do
  case $(basename "$entry") in
    node_modules | *.vsix) ;;
    *) cp -R "$entry" "$copy/" ;;
  esac
done

cd "$copy"
echo "node $(node --version), npm $(npm --version), in $copy"
# No install scripts: the only ones are of optional helpers of the packaging tool (a keychain
# binding and a signing tool) that would reach for downloads; neither is used here.
npm ci --no-audit --no-fund --prefer-offline --ignore-scripts
npm test
npm run package -- --out "$copy/orv.vsix"
test -s "$copy/orv.vsix"
echo "packaged: $copy/orv.vsix"
