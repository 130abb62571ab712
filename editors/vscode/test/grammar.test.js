'use strict';
// The scopes that the grammars give the parts of a line, as VS Code would colour them.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadGrammar, tokenize } = require('./textmate');

// A case is a text and its parts in order: [part, selector, ...]. Each part is looked up after the
// previous one and must start and end on token edges; every token in it must match each selector.
// A selector 'a.b' matches a scope 'a.b' or 'a.b.…' (as theme selectors do); '!a.b' matches none.
const orvCases = [
  {
    // The lexer splits these off like keywords, but the compiler reads them as names (and warns).
    name: 'keywords only in small letters: IF, Var, TRUE and SQF are names',
    text: 'if a {\nvar b = true;\nwhile c { return d; }\n}\nIF = Var + TRUE;\nSQF = wHiLe;',
    parts: [
      ['if', 'keyword.control.conditional.orv'],
      ['a', 'variable.other.orv', '!keyword'],
      ['{', 'punctuation.section.block.begin.orv'],
      ['var', 'storage.type.var.orv'],
      ['b', 'variable.other.orv'],
      ['=', 'keyword.operator.assignment.orv'],
      ['true', 'constant.language.boolean.orv'],
      ['while', 'keyword.control.loop.orv'],
      ['return', 'keyword.control.flow.orv'],
      ['}', 'punctuation.section.block.end.orv'],
      ['IF', 'variable.other.orv', '!keyword'],
      ['Var', 'variable.other.orv', '!storage'],
      ['TRUE', 'variable.other.orv', '!constant'],
      ['SQF', 'variable.other.orv', '!keyword', '!meta.embedded'],
      ['wHiLe', 'variable.other.orv', '!keyword'],
    ],
  },
  {
    name: 'case sqf: is a label, not an inline block',
    text: 'switch x {\n    case sqf: go(); case "a": stop();\n    case sqf :\n}\nsqf: hint 1; sqf',
    parts: [
      ['case', 'keyword.control.conditional.orv'],
      ['sqf', 'variable.other.orv', '!keyword', '!meta.embedded'],
      [':', 'punctuation.separator.colon.orv'],
      ['go', 'entity.name.function.orv', '!meta.embedded'],
      ['case', 'keyword.control.conditional.orv'],
      ['"a"', 'string.quoted.double.orv'],
      ['stop', 'entity.name.function.orv'],
      ['sqf', 'variable.other.orv', '!keyword'],
      ['}', 'punctuation.section.block.end.orv', '!meta.embedded'],
      ['sqf', 'keyword.other.sqf.orv'],
      ['hint', 'support.function.sqf', 'meta.embedded.block.sqf'],
    ],
  },
  {
    name: 'a keyword at the start of a longer name is part of the name',
    // A no-break space (pasted from a web page) is a byte from 0x80 up: it continues a name.
    text: 'format(x);\neach list { forEach(_x); }\nvariable = returnValue;\nifé = if_a+default2;\nif\u00a0x = 1;',
    parts: [
      ['format', 'entity.name.function.orv', '!keyword'],
      ['each', 'keyword.control.loop.orv'],
      ['forEach', 'entity.name.function.orv', '!keyword'],
      ['_x', 'variable.language.orv'],
      ['variable', 'variable.other.orv', '!storage'],
      ['returnValue', 'variable.other.orv', '!keyword'],
      ['ifé', 'variable.other.orv', '!keyword'],
      ['if_a', 'variable.other.orv', '!keyword'],
      ['default2', 'variable.other.orv', '!keyword'],
      ['if\u00a0x', 'variable.other.orv', '!keyword'],
    ],
  },
  {
    name: 'a keyword directly before a delimiter, a quote or an operator',
    text: 'if(a) { return-1; }\nswitch x { case"a": default: }\nfor var i = 0; i<n; i = i+1; {}',
    parts: [
      ['if', 'keyword.control.conditional.orv'],
      ['(', 'punctuation.section.parens.begin.orv'],
      ['a', 'variable.other.orv'],
      [')', 'punctuation.section.parens.end.orv'],
      ['return', 'keyword.control.flow.orv'],
      ['-', 'keyword.operator.arithmetic.orv'],
      ['1', 'constant.numeric.orv'],
      ['switch', 'keyword.control.conditional.orv'],
      ['case', 'keyword.control.conditional.orv'],
      ['"a"', 'string.quoted.double.orv'],
      [':', 'punctuation.separator.colon.orv'],
      ['default', 'keyword.control.conditional.orv'],
      ['for', 'keyword.control.loop.orv'],
      ['var', 'storage.type.var.orv'],
      ['0', 'constant.numeric.orv'],
      ['<', 'keyword.operator.comparison.orv'],
      ['+', 'keyword.operator.arithmetic.orv'],
    ],
  },
  {
    name: 'whitespace joins a keyword to the name before it; else stands alone before a brace',
    text: 'if a {\n} else if b {\n} else {\n}\nvar total = base price;',
    parts: [
      ['if', 'keyword.control.conditional.orv'],
      ['else if b', 'meta.name.orv', '!keyword'],
      ['else', 'keyword.control.conditional.orv'],
      ['base price', 'meta.name.orv'],
    ],
  },
  {
    name: 'a string keeps an escaped quote and the delimiters inside it',
    text: 's = "a\\"b; c" + d;\nt = "one\ntwo";',
    parts: [
      ['"', 'punctuation.definition.string.begin.orv'],
      ['a', 'string.quoted.double.orv'],
      ['\\"', 'constant.character.escape.orv', 'string.quoted.double.orv'],
      ['b; c', 'string.quoted.double.orv', '!punctuation', '!keyword'],
      ['"', 'punctuation.definition.string.end.orv'],
      ['d', 'variable.other.orv', '!string'],
      [';', 'punctuation.terminator.statement.orv', '!string'],
      ['"one', 'string.quoted.double.orv'],
      ['two"', 'string.quoted.double.orv'],
      [';', 'punctuation.terminator.statement.orv', '!string'],
    ],
  },
  {
    name: 'comments: a quote in a line comment, a block comment across lines',
    text: 'x = 1; // it\'s "quoted\ny = 2;\n/* one\ntwo " three\n*/ z = 3;',
    parts: [
      [';', 'punctuation.terminator.statement.orv'],
      ['//', 'punctuation.definition.comment.orv'],
      [' it\'s "quoted', 'comment.line.double-slash.orv', '!string'],
      ['y', 'variable.other.orv', '!comment', '!string'],
      ['/*', 'punctuation.definition.comment.begin.orv', 'comment.block.orv'],
      [' one', 'comment.block.orv'],
      ['two " three', 'comment.block.orv', '!string'],
      ['*/', 'punctuation.definition.comment.end.orv'],
      ['z', 'variable.other.orv', '!comment'],
    ],
  },
  {
    // Comments go before the text is split into tokens, so quotes do not protect them.
    name: 'comment markers inside a string still open a comment, and the string goes on after it',
    text: 's = "see http://x";\n";\nt = "a/* x */b";',
    parts: [
      ['"see http:', 'string.quoted.double.orv', '!comment'],
      ['//x";', 'comment.line.double-slash.orv'],
      ['"', 'punctuation.definition.string.end.orv'],
      [';', 'punctuation.terminator.statement.orv', '!string'],
      ['/* x */', 'comment.block.orv'],
      ['b', 'string.quoted.double.orv', '!comment'],
      ['"', 'punctuation.definition.string.end.orv'],
    ],
  },
  {
    name: 'an sqf: block on one line holds SQF, up to the closing sqf',
    text: 'sqf: private _pos = getPos player; hint "sqf"; sqf\ndone = true;',
    parts: [
      ['sqf', 'keyword.other.sqf.orv', '!meta.embedded.block.sqf'],
      [':', 'punctuation.section.embedded.begin.orv'],
      ['private', 'storage.modifier.sqf', 'meta.embedded.block.sqf'],
      ['_pos', 'variable.other.local.sqf', 'meta.embedded.block.sqf'],
      ['=', 'keyword.operator.assignment.sqf'],
      ['getPos', 'support.function.sqf'],
      ['player', 'support.function.sqf'],
      ['"sqf"', 'string.quoted.double.sqf', '!keyword'],
      [';', 'punctuation.terminator.statement.sqf'],
      ['sqf', 'keyword.other.sqf.orv', '!meta.embedded'],
      ['done', 'variable.other.orv', '!meta.embedded'],
      ['true', 'constant.language.boolean.orv'],
    ],
  },
  {
    name: 'an sqf: block across lines ends only at the word sqf',
    text: 'sqf:\n  _n = count units group player; // sqf here is a comment\n  _sqf = sqfx + SQF2;\nsqf\nx = 1;',
    parts: [
      ['sqf', 'keyword.other.sqf.orv'],
      ['_n', 'variable.other.local.sqf', 'meta.embedded.block.sqf'],
      ['count', 'support.function.sqf'],
      ['// sqf here is a comment', 'comment.line.double-slash', 'meta.embedded.block.sqf'],
      ['_sqf', 'variable.other.local.sqf'],
      ['sqfx', 'variable.other.sqf', 'meta.embedded.block.sqf', '!keyword'],
      ['SQF2', 'variable.other.sqf', '!keyword'],
      ['sqf', 'keyword.other.sqf.orv', '!meta.embedded'],
      ['x', 'variable.other.orv', '!meta.embedded'],
    ],
  },
  {
    name: 'a built-in command call',
    text: '$setPos(player)(pos);\n$addItem()(medkit);',
    parts: [
      ['$', 'punctuation.definition.command.orv'],
      ['setPos', 'support.function.command.orv'],
      ['(', 'punctuation.section.parens.begin.orv'],
      ['player', 'variable.other.orv'],
      [')', 'punctuation.section.parens.end.orv'],
      ['(', 'punctuation.section.parens.begin.orv'],
      ['pos', 'variable.other.orv'],
      [')', 'punctuation.section.parens.end.orv'],
      [';', 'punctuation.terminator.statement.orv'],
      ['$', 'punctuation.definition.command.orv'],
      ['addItem', 'support.function.command.orv'],
      ['medkit', 'variable.other.orv'],
    ],
  },
  {
    name: 'a function definition and a call',
    text: 'func add(a, b) {\n    return a+b;\n}\nadd(1, 2.5);',
    parts: [
      ['func', 'storage.type.function.orv'],
      ['add', 'entity.name.function.orv'],
      ['a', 'variable.other.orv'],
      [',', 'punctuation.separator.comma.orv'],
      ['return', 'keyword.control.flow.orv'],
      ['+', 'keyword.operator.arithmetic.orv'],
      ['add', 'entity.name.function.orv'],
      ['1', 'constant.numeric.orv'],
      ['2.5', 'constant.numeric.orv'],
    ],
  },
  {
    name: 'every delimiter gets a punctuation or operator scope',
    text: 'a=b;c,d:e&f|g!h<i>j{k}(l) if a == b && c != d || e <= f {}',
    parts: [
      ['=', 'keyword.operator.assignment.orv'],
      [';', 'punctuation.terminator.statement.orv'],
      [',', 'punctuation.separator.comma.orv'],
      [':', 'punctuation.separator.colon.orv'],
      ['&', 'keyword.operator.logical.orv'],
      ['|', 'keyword.operator.logical.orv'],
      ['!', 'keyword.operator.logical.orv'],
      ['<', 'keyword.operator.comparison.orv'],
      ['>', 'keyword.operator.comparison.orv'],
      ['{', 'punctuation.section.block.begin.orv'],
      ['}', 'punctuation.section.block.end.orv'],
      ['(', 'punctuation.section.parens.begin.orv'],
      [')', 'punctuation.section.parens.end.orv'],
      ['if', 'keyword.control.conditional.orv'],
      ['==', 'keyword.operator.comparison.orv'],
      ['&&', 'keyword.operator.logical.orv'],
      ['!=', 'keyword.operator.comparison.orv'],
      ['||', 'keyword.operator.logical.orv'],
      ['<=', 'keyword.operator.comparison.orv'],
    ],
  },
];

const sqfCases = [
  {
    name: 'SQF: locals, magic variables, commands, comments',
    text: 'private _n = count allUnits; // all of them\nif (_x > 0) then { _this select 0 } else { nil };',
    parts: [
      ['private', 'storage.modifier.sqf'],
      ['_n', 'variable.other.local.sqf'],
      ['count', 'support.function.sqf'],
      ['allUnits', 'support.function.sqf'],
      ['// all of them', 'comment.line.double-slash.sqf'],
      ['if', 'keyword.control.sqf'],
      ['_x', 'variable.language.sqf'],
      ['>', 'keyword.operator.comparison.sqf'],
      ['0', 'constant.numeric.sqf'],
      ['then', 'keyword.control.sqf'],
      ['_this', 'variable.language.sqf'],
      ['select', 'support.function.sqf'],
      ['else', 'keyword.control.sqf'],
      ['nil', 'constant.language.sqf'],
    ],
  },
  {
    name: 'SQF: strings with doubled quotes, numbers, a block comment, a directive',
    text: '#define MAX 10\nhint format ["%1 ""q""", 0x1F, $FF, 1.5e3, \'it\'\'s\'];\n/* a\nb */ X = 2;',
    parts: [
      ['#', 'punctuation.definition.directive.sqf'],
      ['define', 'keyword.control.directive.sqf'],
      ['hint', 'support.function.sqf'],
      ['format', 'support.function.sqf'],
      ['[', 'punctuation.section.array.begin.sqf'],
      ['"%1 ', 'string.quoted.double.sqf'],
      ['""', 'constant.character.escape.sqf', 'string.quoted.double.sqf'],
      ['q', 'string.quoted.double.sqf'],
      ['""', 'constant.character.escape.sqf'],
      ['"', 'punctuation.definition.string.end.sqf'],
      [',', 'punctuation.separator.comma.sqf'],
      ['0x1F', 'constant.numeric.sqf'],
      ['$FF', 'constant.numeric.sqf'],
      ['1.5e3', 'constant.numeric.sqf'],
      ["'it''s'", 'string.quoted.single.sqf'],
      ['/* a', 'comment.block.sqf'],
      ['b */', 'comment.block.sqf'],
      ['X', 'variable.other.sqf', '!comment'],
      ['2', 'constant.numeric.sqf'],
    ],
  },
];

function matches(scopes, selector) {
  return scopes.some((scope) => scope === selector || scope.startsWith(selector + '.'));
}

function describeTokens(tokens) {
  return tokens.map((t) => `${JSON.stringify(t.text)} ${t.scopes.join(' ')}`).join('\n');
}

function checkCase(grammar, { text, parts }) {
  const tokens = tokenize(grammar, text);
  let from = 0;
  for (const [part, ...selectors] of parts) {
    const start = text.indexOf(part, from);
    assert.notEqual(start, -1, `part ${JSON.stringify(part)} is not in the text after offset ${from}`);
    const end = start + part.length;
    from = end;
    const covering = tokens.filter((t) => t.end > start && t.start < end);
    const where = `part ${JSON.stringify(part)} at ${start}; its tokens:\n${describeTokens(covering)}`;
    assert.ok(covering.length > 0 && covering[0].start === start && covering.at(-1).end === end,
              `${where}\ndoes not start and end on token edges`);
    for (const token of covering) {
      for (const selector of selectors) {
        const negated = selector.startsWith('!');
        const found = matches(token.scopes, negated ? selector.slice(1) : selector);
        assert.ok(found !== negated, `${where}\nwants ${selector}`);
      }
    }
  }
}

for (const [scopeName, cases] of [['source.orv', orvCases], ['source.sqf', sqfCases]]) {
  test.describe(scopeName, () => {
    let grammar;
    test.before(async () => {
      grammar = await loadGrammar(scopeName);
    });
    for (const c of cases) test.it(c.name, () => checkCase(grammar, c));
  });
}
