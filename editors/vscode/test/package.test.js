'use strict';
// What the .vsix would hold, as vsce itself lists it: every file the manifest names, the bundle
// among them, and none of the sources it is made of, the tools or the tests.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { manifest, root } = require('./textmate');

test('the package holds the bundle and what the manifest names, and nothing else', () => {
  const vsce = path.join(path.dirname(require.resolve('@vscode/vsce/package.json')), 'vsce');
  const listed = execFileSync(process.execPath, [vsce, 'ls', '--no-dependencies'], {
    cwd: root,
    encoding: 'utf8',
  });
  const files = new Set(listed.split('\n').filter(Boolean));
  const { languages, grammars } = manifest.contributes;
  const wanted = [
    manifest.main,
    'package.json',
    'README.md',
    ...languages.map((l) => l.configuration),
    ...grammars.map((g) => g.path),
  ].map((file) => path.posix.normalize(file));
  assert.deepEqual([...files].sort(), [...new Set(wanted)].sort());
});
