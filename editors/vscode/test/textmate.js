'use strict';
// Tokenizes text with the extension's own grammars on the engine VS Code uses (vscode-textmate on
// the Oniguruma WebAssembly build), finding each grammar through package.json as VS Code does.
const fs = require('node:fs');
const path = require('node:path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const root = path.join(__dirname, '..');
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));

const onigLib = oniguruma
  .loadWASM(fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer)
  .then(() => ({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }));

const registry = new vsctm.Registry({
  onigLib,
  loadGrammar: async (scopeName) => {
    const entry = manifest.contributes.grammars.find((g) => g.scopeName === scopeName);
    if (!entry) throw new Error(`no grammar in package.json has the scope ${scopeName}`);
    const file = path.join(root, entry.path);
    return vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
  },
});

async function loadGrammar(scopeName) {
  const grammar = await registry.loadGrammar(scopeName);
  if (!grammar) throw new Error(`grammar ${scopeName} did not load`);
  return grammar;
}

// The tokens of a whole text, lines joined by '\n', each as {start, end, text, scopes} with offsets
// into the text. Line feeds belong to no token.
function tokenize(grammar, text) {
  const tokens = [];
  let stack = vsctm.INITIAL;
  let offset = 0;
  for (const line of text.split('\n')) {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      const end = Math.min(token.endIndex, line.length);
      if (end <= token.startIndex) continue;
      tokens.push({
        start: offset + token.startIndex,
        end: offset + end,
        text: line.slice(token.startIndex, end),
        scopes: token.scopes,
      });
    }
    stack = result.ruleStack;
    offset += line.length + 1;
  }
  return tokens;
}

module.exports = { loadGrammar, tokenize, manifest, onigLib, root };
