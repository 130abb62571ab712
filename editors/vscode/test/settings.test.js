'use strict';
// How the client reads its settings: the options the server gets and the executable it starts.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { MODES, SERVER_NAME, findServer, serverOptions } = require('../src/settings');
const { manifest } = require('./textmate');

const declared = manifest.contributes.configuration.properties;

test('serverOptions passes mode and -W options, and falls back to the defaults', () => {
  const cases = [
    [{ mode: declared['orv.mode'].default, warnings: declared['orv.warnings'].default },
     { mode: 'engine', warnings: [] }],
    [{ mode: 'literal', warnings: ['-Werror', '-Wno-joined-words'] },
     { mode: 'literal', warnings: ['-Werror', '-Wno-joined-words'] }],
    [{ mode: 'Literal', warnings: '-Werror' }, { mode: 'engine', warnings: [] }],
    [{ mode: undefined, warnings: ['-Werror', 3, '', null] }, { mode: 'engine', warnings: ['-Werror'] }],
  ];
  for (const [settings, expected] of cases) {
    assert.deepEqual(serverOptions(settings), expected, JSON.stringify(settings));
  }
  assert.deepEqual(MODES, declared['orv.mode'].enum, 'the modes the client accepts are the declared ones');
});

test.describe('findServer', () => {
  let dir;
  const file = (relative, mode) => {
    const full = path.join(dir, relative);
    fs.mkdirSync(path.dirname(full), { recursive: true });
    fs.writeFileSync(full, '#!/bin/sh\n');
    fs.chmodSync(full, mode);
    return full;
  };
  test.before(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-settings-'));
    file(`plain/${SERVER_NAME}`, 0o644);
    fs.mkdirSync(path.join(dir, `folder/${SERVER_NAME}`), { recursive: true });
    file(`bin/${SERVER_NAME}`, 0o755);
    file(`later/${SERVER_NAME}`, 0o755);
    file(`home/tools/server`, 0o755);
    file(`work/build/server`, 0o755);
    file(`win/${SERVER_NAME}.cmd`, 0o755);
  });
  test.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const pathOf = (...folders) => folders.map((f) => (f === '' ? '' : path.join(dir, f))).join(':');

  test('takes the first executable file on PATH, skipping files that cannot run and folders', () => {
    const env = { PATH: pathOf('missing', 'plain', 'folder', '', 'bin', 'later') };
    assert.equal(findServer('', { env }), path.join(dir, `bin/${SERVER_NAME}`));
    assert.equal(findServer('  ', { env }), path.join(dir, `bin/${SERVER_NAME}`));
  });

  test('on Windows, finds the name with an extension from PATHEXT', () => {
    const env = { PATH: pathOf('win'), PATHEXT: '.EXE;.CMD' };
    assert.equal(findServer('', { env, platform: 'win32' }), path.join(dir, `win/${SERVER_NAME}.cmd`));
  });

  test('a configured path wins over PATH; ~ is the home folder, a relative path the workspace', () => {
    const env = { PATH: pathOf('bin') };
    const later = path.join(dir, `later/${SERVER_NAME}`);
    assert.equal(findServer(later, { env }), later);
    assert.equal(findServer('~/tools/server', { env, homedir: path.join(dir, 'home') }),
                 path.join(dir, 'home/tools/server'));
    assert.equal(findServer('build/server', { env, workspaceFolder: path.join(dir, 'work') }),
                 path.join(dir, 'work/build/server'));
  });

  test('says which setting to change when there is no server', () => {
    assert.throws(() => findServer('', { env: { PATH: pathOf('plain', 'folder') } }),
                  /orv-language-server was not found on PATH.*orv\.server\.path/);
    assert.throws(() => findServer('', { env: {} }), /not found on PATH/);
    assert.throws(() => findServer(path.join(dir, `plain/${SERVER_NAME}`), { env: { PATH: pathOf('bin') } }),
                  /orv\.server\.path is set to .*plain.* is not an executable file/);
  });
});
