// Parses statements as T-SQL: reads a JSON array of statement texts (file named by the first
// argument), writes a JSON array of the same length: null for a statement that parsed, else
// the parser's message. Parameter markers "?" become variables, which the grammar takes
// wherever a value stands.
//
// The grammar has no procedural T-SQL, so a procedure or function definition is parsed
// statement by statement: its body is split at the statements' keywords; DECLARE, SELECT,
// INSERT, UPDATE and DELETE are parsed as they stand, the conditions of IF and the values of
// SET, RETURN and EXEC as the expressions of a SELECT. An EXEC, in a body or sent by the
// program, must name a procedure that one of the statements defines, its arguments parsed as
// expressions. BEGIN, END, ELSE and the TRY and CATCH blocks only group.
//
// Two clauses the grammar lacks are left out before it parses, as they change nothing else of
// the statement: the ESCAPE of a LIKE and the OUTPUT INSERTED.<column> of an INSERT.
'use strict';
const fs = require('fs');
const path = require('path');
const { Parser } = require(path.join(__dirname, 'node_modules', 'node-sql-parser'));

// "?" outside quotes and brackets, as @p1, @p2, ...
function withVariables(sql) {
  let out = '';
  let n = 0;
  for (let i = 0; i < sql.length; ++i) {
    const c = sql[i];
    if (c === "'" || c === '[' || c === '"') {
      const close = c === '[' ? ']' : c;
      let j = i + 1;
      while (j < sql.length && !(sql[j] === close && sql[j + 1] !== close)) j += sql[j] === close ? 2 : 1;
      out += sql.slice(i, j + 1);
      i = j;
    } else if (c === '?') {
      out += '@p' + ++n;
    } else {
      out += c;
    }
  }
  return out;
}

// The grammar reads a word it does not know, followed by anything, as an assignment to a
// variable of that name: that is no parse of the statement.
function isStatement(ast) {
  const list = Array.isArray(ast) ? ast : [ast];
  return list.length > 0 && list.every((a) => a && a.type && a.type !== 'assign' && !(a.stmt && a.stmt.type === 'assign'));
}

const parser = new Parser();

// null when the text parses as one or more statements of the grammar, else why not.
function grammarError(sql) {
  const known = sql.replace(/\s+ESCAPE\s+'(?:[^']|'')'/gi, '').replace(/\bOUTPUT\s+INSERTED\.\w+\s+/gi, '');
  try {
    const ast = parser.astify(known, { database: 'TransactSQL' });
    return isStatement(ast) ? null : 'not a statement of the grammar';
  } catch (e) {
    return String(e.message).split('\n')[0].slice(0, 300);
  }
}

// The tokens of a text, comments left out: { text, upper, start, end, word }.
function tokens(sql) {
  const out = [];
  let i = 0;
  const push = (start, end, word) => {
    const text = sql.slice(start, end);
    out.push({ text, upper: text.toUpperCase(), start, end, word });
  };
  while (i < sql.length) {
    const c = sql[i];
    if (/\s/.test(c)) {
      ++i;
    } else if (sql.startsWith('--', i)) {
      while (i < sql.length && sql[i] !== '\n') ++i;
    } else if (sql.startsWith('/*', i)) {
      const close = sql.indexOf('*/', i + 2);
      i = close < 0 ? sql.length : close + 2;
    } else if (c === "'" || c === '[' || c === '"' || ((c === 'N' || c === 'n') && sql[i + 1] === "'")) {
      const start = i;
      if (c === 'N' || c === 'n') ++i;
      const close = sql[i] === '[' ? ']' : sql[i];
      let j = i + 1;
      while (j < sql.length && !(sql[j] === close && sql[j + 1] !== close)) j += sql[j] === close ? 2 : 1;
      i = j + 1;
      push(start, i, false);
    } else if (/[A-Za-z0-9_@#$]/.test(c)) {
      const start = i;
      while (i < sql.length && /[A-Za-z0-9_@#$.]/.test(sql[i])) ++i;
      push(start, i, true);
    } else {
      push(i, i + 1, false);
      ++i;
    }
  }
  return out;
}

const kStatementWords = new Set(['DECLARE', 'SET', 'SELECT', 'INSERT', 'UPDATE', 'DELETE', 'EXEC', 'EXECUTE', 'IF',
  'ELSE', 'BEGIN', 'END', 'RETURN', 'WHILE']);

// The statements of a routine's body, each as { words: [first, second], text }.
function bodyStatements(sql, toks) {
  const statements = [];
  let current = null;
  let depth = 0; // parentheses and CASE ... END
  const close = () => {
    if (current) statements.push(current);
    current = null;
  };
  for (let k = 0; k < toks.length; ++k) {
    const t = toks[k];
    const next = toks[k + 1] ? toks[k + 1].upper : '';
    if (depth === 0 && t.word && kStatementWords.has(t.upper)) {
      const first = current ? current.words[0] : '';
      const continues =
        current !== null &&
        ((t.upper === 'SET' && first === 'UPDATE' && !current.sawSet) ||
         (t.upper === 'SELECT' && (first === 'INSERT' || ['UNION', 'ALL', 'EXCEPT', 'INTERSECT'].includes(current.last))));
      if (!continues) {
        close();
        const grouping = t.upper === 'BEGIN' || t.upper === 'END' || t.upper === 'ELSE';
        current = { words: [t.upper, next], start: t.start, end: t.end, last: t.upper };
        if (grouping) {
          // BEGIN / END [TRY | CATCH] and ELSE stand alone; ELSE IF goes on as an IF.
          if ((t.upper === 'BEGIN' || t.upper === 'END') && (next === 'TRY' || next === 'CATCH')) ++k;
          statements.push(current);
          current = null;
        }
        continue;
      }
    }
    if (!current) current = { words: [t.upper, next], start: t.start, end: t.end, last: '' };
    if (t.upper === 'SET') current.sawSet = true;
    if (t.text === '(') ++depth;
    if (t.text === ')') --depth;
    if (t.word && t.upper === 'CASE') ++depth;
    if (t.word && t.upper === 'END' && depth > 0) --depth;
    if (t.text === ';' && depth === 0) {
      close();
      continue;
    }
    current.end = t.end;
    current.last = t.upper;
  }
  close();
  for (const s of statements) s.text = sql.slice(s.start, s.end);
  return statements;
}

// The text after a statement's first word (and, for SET and RETURN, the variable or nothing).
function after(text, word) {
  return text.slice(word.length).trim();
}

// Why a statement of a routine's body does not parse, or null; `procedures` are the names the
// batches define (upper case, without schema or brackets).
function bodyStatementError(s, procedures) {
  const [first] = s.words;
  const text = s.text;
  switch (first) {
    case 'BEGIN':
    case 'END':
    case 'ELSE':
      return null;
    case 'IF':
    case 'WHILE':
      return grammarError('SELECT 1 WHERE ' + after(text, first));
    case 'SET': {
      const rest = after(text, 'SET');
      return rest.startsWith('@') ? grammarError('SELECT ' + rest) : grammarError(text);
    }
    case 'RETURN': {
      const rest = after(text, 'RETURN');
      if (rest === '') return null;
      const query = rest.startsWith('(') ? rest.slice(1, rest.lastIndexOf(')')).trim() : '';
      return /^(SELECT|WITH)\b/i.test(query) ? grammarError(query) : grammarError('SELECT ' + rest);
    }
    case 'EXEC':
    case 'EXECUTE': {
      const rest = after(text, first);
      const name = rest.split(/[\s,]/)[0];
      const bare = name.replace(/\[|\]/g, '').split('.').pop().toUpperCase();
      if (!procedures.has(bare)) return 'EXEC of a procedure that no statement defines: ' + name;
      const args = rest.slice(name.length).replace(/\bOUTPUT\b/gi, '').trim();
      return args === '' ? null : grammarError('SELECT ' + args);
    }
    default:
      return grammarError(text);
  }
}

// The name and body of "CREATE PROCEDURE|FUNCTION name ... AS body", or null.
function routine(sql) {
  const toks = tokens(sql);
  if (toks.length < 3 || toks[0].upper !== 'CREATE' || !['PROC', 'PROCEDURE', 'FUNCTION'].includes(toks[1].upper)) {
    return null;
  }
  // The name: words and bracketed names joined by dots ("[dbo].[Name]", "dbo.Name").
  let k = 2;
  let name = '';
  while (k < toks.length && (toks[k].word || toks[k].text.startsWith('['))) {
    name = toks[k].text;
    ++k;
    if (k >= toks.length || toks[k].text !== '.') break;
    ++k;
  }
  name = name.replace(/\[|\]/g, '').split('.').pop().toUpperCase();
  let depth = 0;
  for (; k < toks.length; ++k) {
    if (toks[k].text === '(') ++depth;
    if (toks[k].text === ')') --depth;
    if (depth === 0 && toks[k].upper === 'AS') {
      const body = sql.slice(toks[k].end);
      return { name, body, toks: tokens(body) };
    }
  }
  return { name, body: '', toks: [] };
}

const statements = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const routines = statements.map(routine);
const procedures = new Set(routines.filter((r) => r).map((r) => r.name));
const results = statements.map((sql, i) => {
  const r = routines[i];
  if (!r) {
    const text = withVariables(sql).trim();
    const first = text.split(/\s/)[0].toUpperCase();
    if (first === 'EXEC' || first === 'EXECUTE') return bodyStatementError({ words: [first], text }, procedures);
    return grammarError(text);
  }
  if (r.toks.length === 0) return 'a routine without a body';
  for (const s of bodyStatements(r.body, r.toks)) {
    const error = bodyStatementError(s, procedures);
    if (error) return r.name + ': ' + s.text.replace(/\s+/g, ' ').slice(0, 120) + ': ' + error;
  }
  return null;
});
process.stdout.write(JSON.stringify(results));
