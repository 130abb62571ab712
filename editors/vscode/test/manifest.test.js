'use strict';
// package.json's contributions point at files that exist and agree with each other: a wrong path, id
// or include makes VS Code drop a grammar or a language without a word to the user.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { manifest, onigLib, root } = require('./textmate');

const { languages, grammars } = manifest.contributes;
const readJson = (file) => JSON.parse(fs.readFileSync(path.join(root, file), 'utf8'));

// Every rule of a grammar, the repository's and the nested ones, with where it sits.
function* rules(node, where) {
  if (Array.isArray(node)) {
    for (const [i, child] of node.entries()) yield* rules(child, `${where}[${i}]`);
  } else if (node && typeof node === 'object') {
    if ('match' in node || 'begin' in node || 'include' in node) yield [node, where];
    for (const [key, child] of Object.entries(node)) yield* rules(child, `${where}.${key}`);
  }
}

test('the orv language owns .orv files and names its configuration', () => {
  const orv = languages.find((l) => l.id === 'orv');
  assert.ok(orv, 'no language orv');
  assert.deepEqual(orv.extensions, ['.orv']);
  assert.ok(grammars.some((g) => g.language === 'orv' && g.scopeName === 'source.orv'));
});

test('each language configuration parses as JSON and knows the comments', () => {
  for (const language of languages) {
    const config = readJson(language.configuration);
    assert.equal(config.comments.lineComment, '//', language.id);
    assert.deepEqual(config.comments.blockComment, ['/*', '*/'], language.id);
    assert.ok(config.autoClosingPairs.some((p) => p.open === '"' && p.close === '"'), language.id);
  }
});

test('each grammar file exists, belongs to a language and has the scope it is listed under', () => {
  const ids = new Set(languages.map((l) => l.id));
  for (const entry of grammars) {
    assert.ok(ids.has(entry.language), `${entry.path}: no language ${entry.language}`);
    const grammar = readJson(entry.path);
    assert.equal(grammar.scopeName, entry.scopeName, entry.path);
    for (const language of Object.values(entry.embeddedLanguages ?? {})) {
      assert.ok(ids.has(language), `${entry.path} embeds the unknown language ${language}`);
    }
  }
});

test('every include resolves and every scope marked as embedded is used', () => {
  const scopes = new Set(grammars.map((g) => g.scopeName));
  for (const entry of grammars) {
    const grammar = readJson(entry.path);
    const contentNames = new Set();
    for (const [rule, where] of rules(grammar, entry.path)) {
      if (rule.contentName) rule.contentName.split(' ').forEach((s) => contentNames.add(s));
      const include = rule.include;
      if (include === undefined || include === '$self' || include === '$base') continue;
      if (include.startsWith('#')) {
        assert.ok(include.slice(1) in grammar.repository, `${where}: no rule ${include}`);
      } else {
        assert.ok(scopes.has(include), `${where}: no grammar has the scope ${include}`);
      }
    }
    for (const scope of Object.keys(entry.embeddedLanguages ?? {})) {
      assert.ok(contentNames.has(scope), `${entry.path}: nothing has the embedded scope ${scope}`);
    }
  }
});

test('every pattern compiles in Oniguruma', async () => {
  const onig = await onigLib;
  for (const entry of grammars) {
    for (const [rule, where] of rules(readJson(entry.path), entry.path)) {
      for (const key of ['match', 'begin', 'end']) {
        if (typeof rule[key] !== 'string') continue;
        assert.doesNotThrow(() => onig.createOnigScanner([rule[key]]).dispose(), `${where}.${key}`);
      }
    }
  }
});

test('the entry point exists and the command is contributed', () => {
  assert.ok(fs.existsSync(path.join(root, manifest.main)), manifest.main);
  assert.ok(manifest.contributes.commands.some((c) => c.command === 'orv.showTranslation'));
  // The client library is bundled into the entry point, so the package needs no node_modules.
  assert.ok(manifest.devDependencies['vscode-languageclient'], 'the client library is bundled');
  assert.equal(manifest.dependencies, undefined, 'nothing is installed beside the bundle');
  assert.ok(manifest.license && manifest.repository, 'the manifest names a license and a repository');
});
