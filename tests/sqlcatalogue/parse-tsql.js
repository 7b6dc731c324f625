// Parses statements as T-SQL: reads a JSON array of statement texts (file named by the first
// argument), writes a JSON array of the same length: null for a statement that parsed, else
// the parser's message. Parameter markers "?" become variables, which the grammar takes
// wherever a value stands.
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
const statements = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const results = statements.map((sql) => {
  try {
    const ast = parser.astify(withVariables(sql), { database: 'TransactSQL' });
    return isStatement(ast) ? null : 'not a statement of the grammar';
  } catch (e) {
    return String(e.message).split('\n')[0].slice(0, 300);
  }
});
process.stdout.write(JSON.stringify(results));
