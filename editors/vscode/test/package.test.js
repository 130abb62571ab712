'use strict';
// What the .vsix would hold, as vsce itself lists it: every file the manifest names and the client
// library the extension loads, and none of the tests.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { manifest, root } = require('./textmate');

test('the package holds what the extension loads and leaves the tests out', () => {
  const vsce = path.join(path.dirname(require.resolve('@vscode/vsce/package.json')), 'vsce');
  const listed = execFileSync(process.execPath, [vsce, 'ls'], { cwd: root, encoding: 'utf8' });
  const files = new Set(listed.split('\n').filter(Boolean));
  const { languages, grammars } = manifest.contributes;
  const wanted = [
    manifest.main,
    'src/settings.js',
    'README.md',
    ...languages.map((l) => l.configuration),
    ...grammars.map((g) => g.path),
    'node_modules/vscode-languageclient/package.json',
    'node_modules/vscode-languageclient/node.js',
  ].map((file) => path.posix.normalize(file));
  for (const file of wanted) assert.ok(files.has(file), `${file} is not in the package`);
  for (const file of files) {
    assert.ok(!file.startsWith('test/') && file !== 'test.sh', `${file} should stay out`);
    assert.ok(!file.startsWith('node_modules/@vscode/vsce/'), `${file}: a tool, not for the package`);
  }
});
