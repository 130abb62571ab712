'use strict';
// The VS Code side of Orv: starts orv-language-server over stdio for Orv files, keeps it told of
// the settings, and shows the SQF that it makes of a file.
const vscode = require('vscode');
const {
  DidChangeConfigurationNotification,
  ExecuteCommandRequest,
  LanguageClient,
  TransportKind,
} = require('vscode-languageclient/node');
const { findServer, serverOptions } = require('./settings');

const SHOW_TRANSLATION = 'orv.showTranslation';

let output; // the server's log, kept across restarts
let client; // the running client, if any
let startFailure; // why no server runs, for the command to tell
let ownCommand; // our registration of SHOW_TRANSLATION while no server offers it
let pending = Promise.resolve(); // starts and stops, one after the other

function readSettings() {
  const config = vscode.workspace.getConfiguration('orv');
  return {
    path: config.get('server.path', ''),
    mode: config.get('mode', 'engine'),
    warnings: config.get('warnings', []),
  };
}

function firstWorkspaceFolder() {
  const folders = vscode.workspace.workspaceFolders;
  return folders && folders.length > 0 && folders[0].uri.scheme === 'file'
    ? folders[0].uri.fsPath
    : undefined;
}

// The document to translate: the one a menu passes, or the Orv file in the active editor.
function targetUri(args) {
  const [first] = args ?? [];
  if (first instanceof vscode.Uri) return first.toString();
  if (typeof first === 'string' && first !== '') return first;
  const editor = vscode.window.activeTextEditor;
  return editor && editor.document.languageId === 'orv' ? editor.document.uri.toString() : undefined;
}

function requestTranslation(uri) {
  if (!client) {
    return Promise.reject(new Error(startFailure ?? 'orv-language-server is not running.'));
  }
  return client.sendRequest(ExecuteCommandRequest.type, {
    command: SHOW_TRANSLATION,
    arguments: [uri],
  });
}

async function showTranslation(args) {
  const uri = targetUri(args);
  if (!uri) {
    vscode.window.showInformationMessage('Open an Orv file to see its SQF translation.');
    return undefined;
  }
  let result;
  try {
    result = await requestTranslation(uri);
  } catch (error) {
    vscode.window.showErrorMessage(`Orv: ${error.message}`);
    return undefined;
  }
  const sqf = typeof result === 'string' ? result : result?.sqf;
  if (typeof sqf !== 'string') {
    vscode.window.showErrorMessage('Orv: the server sent no SQF for this file.');
    return undefined;
  }
  const document = await vscode.workspace.openTextDocument({ language: 'sqf', content: sqf });
  await vscode.window.showTextDocument(document, { viewColumn: vscode.ViewColumn.Beside });
  return result;
}

// The language client registers a VS Code command for each command the server announces, so
// while a server offers SHOW_TRANSLATION the command is the client's, reaching us through the
// middleware; otherwise it is ours, and tells why there is no translation.
function registerOwnCommand() {
  if (!ownCommand) {
    ownCommand = vscode.commands.registerCommand(SHOW_TRANSLATION, (...args) => showTranslation(args));
  }
}

function reportStartFailure(message) {
  startFailure = message;
  registerOwnCommand();
  vscode.window.showErrorMessage(message, 'Open Settings').then((choice) => {
    if (choice) vscode.commands.executeCommand('workbench.action.openSettings', 'orv.server.path');
  });
}

async function start() {
  const settings = readSettings();
  let command;
  try {
    command = findServer(settings.path, { workspaceFolder: firstWorkspaceFolder() });
  } catch (error) {
    reportStartFailure(error.message);
    return;
  }
  const next = new LanguageClient(
    'orv',
    'Orv Language Server',
    { command, args: [], transport: TransportKind.stdio },
    {
      documentSelector: [{ language: 'orv' }],
      initializationOptions: serverOptions(settings),
      synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/*.orv') },
      outputChannel: output,
      middleware: {
        executeCommand: (name, args, forward) =>
          name === SHOW_TRANSLATION ? showTranslation(args) : forward(name, args),
      },
    });
  // A client whose server offers the command registers it, which fails while ours holds it.
  ownCommand?.dispose();
  ownCommand = undefined;
  try {
    await next.start();
  } catch (error) {
    reportStartFailure(`orv-language-server (${command}) did not start: ${error.message}`);
    return;
  }
  client = next;
  startFailure = undefined;
  const offered = client.initializeResult?.capabilities?.executeCommandProvider?.commands ?? [];
  if (!offered.includes(SHOW_TRANSLATION)) registerOwnCommand();
}

async function stop() {
  const running = client;
  client = undefined;
  // Stopping the client also takes back the commands it registered for the server.
  if (running) await running.stop();
}

function enqueue(step) {
  pending = pending.then(step, step);
  return pending;
}

function onConfigurationChange(event) {
  if (event.affectsConfiguration('orv.server.path')) {
    return enqueue(async () => {
      await stop();
      await start();
    });
  }
  if (event.affectsConfiguration('orv.mode') || event.affectsConfiguration('orv.warnings')) {
    return enqueue(async () => {
      await client?.sendNotification(DidChangeConfigurationNotification.type, {
        settings: { orv: serverOptions(readSettings()) },
      });
    });
  }
  return pending;
}

function activate(context) {
  output = vscode.window.createOutputChannel('Orv Language Server');
  context.subscriptions.push(
    output,
    vscode.workspace.onDidChangeConfiguration(onConfigurationChange),
    { dispose: () => ownCommand?.dispose() });
  return enqueue(start);
}

function deactivate() {
  return enqueue(stop);
}

module.exports = { activate, deactivate };
