'use strict';
// What the client makes of the orv.* settings. Kept apart from VS Code so that it can be tested
// without an editor.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const SERVER_NAME = 'orv-language-server';
const MODES = ['engine', 'literal'];

// The options the server gets as initializationOptions at start, and as settings.orv with
// workspace/didChangeConfiguration on every change: the translation mode and the -W options, each
// as orvc takes them. A value VS Code let through against the schema falls back to the default.
function serverOptions({ mode, warnings }) {
  return {
    mode: MODES.includes(mode) ? mode : 'engine',
    warnings: Array.isArray(warnings) ? warnings.filter((w) => typeof w === 'string' && w !== '') : [],
  };
}

function isExecutableFile(file) {
  try {
    if (!fs.statSync(file).isFile()) return false;
    fs.accessSync(file, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// The names an executable can have on the platform: Windows finds a command through PATHEXT.
function executableNames(name, platform, env) {
  if (platform !== 'win32') return [name];
  const extensions = (env.PATHEXT || '.COM;.EXE;.BAT;.CMD').split(';').filter(Boolean);
  return [name, ...extensions.map((extension) => name + extension.toLowerCase())];
}

// The server executable to start: the configured path, where `~` stands for the home folder and a
// relative path is taken from the workspace folder, or else the first orv-language-server on PATH.
// Throws an Error whose message tells the user what to do.
function findServer(configured, options = {}) {
  const {
    env = process.env,
    platform = process.platform,
    homedir = os.homedir(),
    workspaceFolder,
  } = options;
  const wanted = (configured ?? '').trim();
  if (wanted !== '') {
    let file = wanted;
    if (file === '~' || file.startsWith('~/')) file = path.join(homedir, file.slice(1));
    else if (!path.isAbsolute(file) && workspaceFolder) file = path.resolve(workspaceFolder, file);
    if (isExecutableFile(file)) return file;
    throw new Error(`orv.server.path is set to '${configured}', but ${file} is not an executable file.`);
  }
  for (const folder of (env.PATH ?? '').split(path.delimiter)) {
    if (folder === '') continue;
    for (const name of executableNames(SERVER_NAME, platform, env)) {
      const file = path.join(folder, name);
      if (isExecutableFile(file)) return file;
    }
  }
  throw new Error(
    `${SERVER_NAME} was not found on PATH. Install it, or set orv.server.path to where it is.`);
}

module.exports = { MODES, SERVER_NAME, findServer, serverOptions };
