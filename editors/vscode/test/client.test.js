'use strict';
// The client's glue, run against a stand-in for the VS Code API and for the language client library
// (both exist only inside the editor): what it starts, what it sends, and what the command shows.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const Module = require('node:module');
const os = require('node:os');
const path = require('node:path');
const protocol = require('vscode-languageserver-protocol');

const SHOW = 'orv.showTranslation';

class Uri {
  constructor(text) {
    this.text = text;
  }
  get scheme() {
    return this.text.slice(0, this.text.indexOf(':'));
  }
  get fsPath() {
    return decodeURIComponent(this.text.replace(/^file:\/\//, ''));
  }
  toString() {
    return this.text;
  }
}

// One editor session: the settings, what the extension did, and the servers it started.
function makeEditor(settings, server) {
  const editor = {
    settings: { ...settings },
    commands: new Map(),
    errors: [],
    infos: [],
    opened: [],
    shown: [],
    clients: [],
    listeners: [],
    activeTextEditor: undefined,
  };
  editor.vscode = {
    Uri,
    ViewColumn: { Beside: -2 },
    workspace: {
      workspaceFolders: undefined,
      getConfiguration: (section) => ({
        get: (key, fallback) => editor.settings[`${section}.${key}`] ?? fallback,
      }),
      onDidChangeConfiguration: (listener) => {
        editor.listeners.push(listener);
        return { dispose() {} };
      },
      createFileSystemWatcher: (glob) => ({ glob, dispose() {} }),
      openTextDocument: async (options) => {
        editor.opened.push(options);
        return { options };
      },
    },
    window: {
      get activeTextEditor() {
        return editor.activeTextEditor;
      },
      createOutputChannel: (name) => ({ name, appendLine() {}, dispose() {} }),
      showErrorMessage: async (message) => {
        editor.errors.push(message);
        return undefined;
      },
      showInformationMessage: async (message) => {
        editor.infos.push(message);
        return undefined;
      },
      showTextDocument: async (document, options) => {
        editor.shown.push({ document, options });
      },
    },
    commands: {
      // As in VS Code: a second registration of the same id fails.
      registerCommand: (id, run) => {
        if (editor.commands.has(id)) throw new Error(`command '${id}' already exists`);
        editor.commands.set(id, run);
        return { dispose: () => editor.commands.delete(id) };
      },
      executeCommand: async (id, ...args) => {
        const run = editor.commands.get(id);
        if (!run) throw new Error(`command '${id}' not found`);
        return run(...args);
      },
    },
  };
  // The library's behaviour that the extension relies on: at start it registers a VS Code command
  // for each command the server announces, run through middleware.executeCommand, and takes them
  // back when it stops.
  class LanguageClient {
    constructor(id, name, serverOptions, clientOptions) {
      Object.assign(this, { id, name, serverOptions, clientOptions });
      this.requests = [];
      this.notifications = [];
      this.running = false;
      editor.clients.push(this);
    }
    async start() {
      if (server.fails) throw new Error(server.fails);
      this.initializeResult = {
        capabilities: { executeCommandProvider: { commands: server.commands } },
      };
      const forward = (command, args) =>
        this.sendRequest(protocol.ExecuteCommandRequest.type, { command, arguments: args });
      const middleware = this.clientOptions.middleware ?? {};
      this.registrations = server.commands.map((command) =>
        editor.vscode.commands.registerCommand(command, (...args) =>
          middleware.executeCommand
            ? middleware.executeCommand(command, args, forward)
            : forward(command, args)));
      this.running = true;
    }
    async stop() {
      this.registrations.forEach((r) => r.dispose());
      this.running = false;
    }
    async sendRequest(type, params) {
      assert.ok(this.running, 'a request to a stopped client');
      this.requests.push({ method: type.method, params });
      return server.answer(params);
    }
    async sendNotification(type, params) {
      this.notifications.push({ method: type.method, params });
    }
  }
  editor.library = { ...protocol, LanguageClient, TransportKind: { stdio: 0, ipc: 1 } };
  editor.changeSettings = async (changes) => {
    Object.assign(editor.settings, changes);
    const keys = Object.keys(changes);
    const event = {
      affectsConfiguration: (s) => keys.some((k) => k === s || k.startsWith(s + '.')),
    };
    for (const listener of editor.listeners) await listener(event);
  };
  editor.openOrv = (uri) => {
    editor.activeTextEditor = { document: { languageId: 'orv', uri: new Uri(uri) } };
  };
  return editor;
}

// Loads a fresh copy of the extension, its module state included, against the editor's stand-ins.
async function activate(editor) {
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return editor.vscode;
    if (request === 'vscode-languageclient/node') return editor.library;
    return load.call(this, request, ...rest);
  };
  try {
    const file = require.resolve('../src/extension.js');
    delete require.cache[file];
    editor.extension = require(file);
  } finally {
    Module._load = load;
  }
  editor.context = { subscriptions: [] };
  await editor.extension.activate(editor.context);
  return editor;
}

let dir;
const servers = {};
test.before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orv-client-'));
  for (const name of ['one', 'two']) {
    servers[name] = path.join(dir, name);
    fs.writeFileSync(servers[name], '#!/bin/sh\n', { mode: 0o755 });
  }
});
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

const translates = (sqf) => (params) => ({ sqf: `${sqf} ${params.arguments[0]}` });

test('starts the configured server over stdio with the settings as initializationOptions', async () => {
  const editor = await activate(makeEditor(
    { 'orv.server.path': servers.one, 'orv.mode': 'literal', 'orv.warnings': ['-Werror'] },
    { commands: [SHOW], answer: translates('x;') }));
  assert.equal(editor.clients.length, 1);
  const [client] = editor.clients;
  assert.deepEqual(client.serverOptions, { command: servers.one, args: [], transport: 0 });
  assert.deepEqual(client.clientOptions.initializationOptions, { mode: 'literal', warnings: ['-Werror'] });
  assert.deepEqual(client.clientOptions.documentSelector, [{ language: 'orv' }]);
  assert.equal(client.clientOptions.synchronize.fileEvents.glob, '**/*.orv');
});

test('the command asks the server for the translation and opens it as SQF beside', async () => {
  const editor = await activate(makeEditor(
    { 'orv.server.path': servers.one },
    { commands: [SHOW, 'orv.other'], answer: translates('hint') }));
  const [client] = editor.clients;

  editor.openOrv('file:///w/a.orv');
  await editor.vscode.commands.executeCommand(SHOW);
  // From the editor's title bar the command gets the file's Uri.
  await editor.vscode.commands.executeCommand(SHOW, new Uri('file:///w/b%20c.orv'));
  assert.deepEqual(client.requests, [
    { method: 'workspace/executeCommand', params: { command: SHOW, arguments: ['file:///w/a.orv'] } },
    { method: 'workspace/executeCommand', params: { command: SHOW, arguments: ['file:///w/b%20c.orv'] } },
  ]);
  assert.deepEqual(editor.opened, [
    { language: 'sqf', content: 'hint file:///w/a.orv' },
    { language: 'sqf', content: 'hint file:///w/b%20c.orv' },
  ]);
  assert.equal(editor.shown[0].options.viewColumn, editor.vscode.ViewColumn.Beside);

  // Other server commands go to the server untouched.
  await editor.vscode.commands.executeCommand('orv.other', 1, 'two');
  assert.deepEqual(client.requests.at(-1).params, { command: 'orv.other', arguments: [1, 'two'] });
  assert.equal(editor.opened.length, 2);
  assert.deepEqual(editor.errors, []);
});

test('a file that does not translate, or no Orv file, gives a message and no editor', async () => {
  const editor = await activate(makeEditor(
    { 'orv.server.path': servers.one },
    {
      commands: [SHOW],
      answer: () => {
        throw new Error("Parse error, expected ';' but was '('");
      },
    }));
  await editor.vscode.commands.executeCommand(SHOW);
  assert.equal(editor.clients[0].requests.length, 0, 'no request without an Orv file');
  assert.equal(editor.infos.length, 1);
  editor.openOrv('file:///w/bad.orv');
  await editor.vscode.commands.executeCommand(SHOW);
  assert.deepEqual(editor.errors, ["Orv: Parse error, expected ';' but was '('"]);
  assert.deepEqual(editor.opened, []);
});

test('a change of mode or warnings is sent to the server; a change of path restarts it', async () => {
  const editor = await activate(makeEditor(
    { 'orv.server.path': servers.one, 'orv.warnings': ['-Werror'] },
    { commands: [SHOW], answer: translates('a') }));
  const [first] = editor.clients;
  await editor.changeSettings({ 'orv.mode': 'literal' });
  await editor.changeSettings({ 'orv.warnings': ['-Wno-joined-words'], 'orv.mode': 'bogus' });
  assert.deepEqual(first.notifications, [
    { method: 'workspace/didChangeConfiguration',
      params: { settings: { orv: { mode: 'literal', warnings: ['-Werror'] } } } },
    { method: 'workspace/didChangeConfiguration',
      params: { settings: { orv: { mode: 'engine', warnings: ['-Wno-joined-words'] } } } },
  ]);
  assert.equal(editor.clients.length, 1, 'no restart for these');

  await editor.changeSettings({ 'orv.server.path': servers.two });
  assert.equal(editor.clients.length, 2);
  const [, second] = editor.clients;
  assert.equal(first.running, false);
  assert.equal(second.serverOptions.command, servers.two);
  assert.deepEqual(second.clientOptions.initializationOptions,
                   { mode: 'engine', warnings: ['-Wno-joined-words'] });
  editor.openOrv('file:///w/a.orv');
  await editor.vscode.commands.executeCommand(SHOW);
  assert.equal(second.requests.length, 1);
  assert.deepEqual(editor.opened, [{ language: 'sqf', content: 'a file:///w/a.orv' }]);
});

test('without a server the command says why; once the path is fixed it translates', async () => {
  const missing = path.join(dir, 'nowhere');
  const editor = await activate(makeEditor(
    { 'orv.server.path': missing },
    { commands: [SHOW], answer: translates('fixed') }));
  assert.equal(editor.clients.length, 0);
  assert.match(editor.errors[0], /orv\.server\.path is set to .*nowhere/);
  editor.openOrv('file:///w/a.orv');
  await editor.vscode.commands.executeCommand(SHOW);
  assert.match(editor.errors[1], /^Orv: orv\.server\.path is set to/);

  // The server that now starts announces the command: it must be able to register it.
  await editor.changeSettings({ 'orv.server.path': servers.one });
  assert.equal(editor.clients.length, 1);
  await editor.vscode.commands.executeCommand(SHOW);
  assert.deepEqual(editor.opened, [{ language: 'sqf', content: 'fixed file:///w/a.orv' }]);
  assert.equal(editor.errors.length, 2);
});

test('a server that fails to start, or does not announce the command, still leaves a command', async () => {
  const failing = await activate(makeEditor(
    { 'orv.server.path': servers.one }, { commands: [SHOW], fails: 'spawn EACCES' }));
  assert.match(failing.errors[0], /did not start: spawn EACCES/);
  failing.openOrv('file:///w/a.orv');
  await failing.vscode.commands.executeCommand(SHOW);
  assert.match(failing.errors[1], /^Orv: .*did not start/);

  const silent = await activate(makeEditor(
    { 'orv.server.path': servers.one }, { commands: [], answer: translates('quiet') }));
  silent.openOrv('file:///w/a.orv');
  await silent.vscode.commands.executeCommand(SHOW);
  assert.deepEqual(silent.clients[0].requests[0].params, { command: SHOW, arguments: ['file:///w/a.orv'] });
  assert.deepEqual(silent.opened, [{ language: 'sqf', content: 'quiet file:///w/a.orv' }]);

  await silent.extension.deactivate();
  assert.equal(silent.clients[0].running, false);
});
