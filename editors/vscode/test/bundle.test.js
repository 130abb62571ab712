'use strict';
// The bundle that the package holds: one file that needs nothing at run time but VS Code's own
// module and Node.js's built-in ones, and that gives VS Code what it calls.
const test = require('node:test');
const assert = require('node:assert/strict');
const Module = require('node:module');
const path = require('node:path');
const { manifest, root } = require('./textmate');

// VS Code's module as far as loading the bundle goes: every name in it a class or function.
function standIn() {
  const target = function () {};
  return new Proxy(target, {
    get: (own, key) => (key in own ? own[key] : standIn()),
  });
}

test('the bundle loads with nothing but vscode and Node.js built-ins', () => {
  const file = path.join(root, manifest.main);
  const wanted = new Set();
  const load = Module._load;
  Module._load = function (request, parent, ...rest) {
    if (request === 'vscode') {
      wanted.add(request);
      return standIn();
    }
    if (!Module.isBuiltin(request) && request !== file) wanted.add(request);
    return load.call(this, request, parent, ...rest);
  };
  let extension;
  try {
    delete require.cache[file];
    extension = require(file);
  } finally {
    Module._load = load;
  }
  assert.deepEqual([...wanted], ['vscode']);
  assert.equal(typeof extension.activate, 'function');
  assert.equal(typeof extension.deactivate, 'function');
});
