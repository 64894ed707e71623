// Writes or reads a DBF table with npm's dbffile, in Windows-1251, for the
// engine's interop tests.
//
//   node dbffile_tool.js write FILE.dbf LAYOUT.json   LAYOUT: {fields: [{name, size}], rows: [[...]]}
//   node dbffile_tool.js read FILE.dbf              prints NAME:SIZE columns, then the rows, as TSV
'use strict';
const fs = require('fs');
const { DBFFile } = require('dbffile');

async function main() {
  const [mode, file, layoutPath] = process.argv.slice(2);
  if (mode === 'write') {
    const layout = JSON.parse(fs.readFileSync(layoutPath, 'utf8'));
    const fields = layout.fields.map((f) => ({ name: f.name, type: 'C', size: f.size }));
    const dbf = await DBFFile.create(file, fields, { encoding: 'win1251' });
    const records = layout.rows.map((row) => {
      const r = {};
      layout.fields.forEach((f, i) => { r[f.name] = row[i]; });
      return r;
    });
    await dbf.appendRecords(records);
  } else if (mode === 'read') {
    const dbf = await DBFFile.open(file, { encoding: 'win1251' });
    const records = await dbf.readRecords();
    const names = dbf.fields.map((f) => f.name);
    const lines = [dbf.fields.map((f) => `${f.name}:${f.size}`).join('\t')];
    for (const r of records) {
      lines.push(names.map((n) => (r[n] === null || r[n] === undefined ? '' : String(r[n]).replace(/ +$/, ''))).join('\t'));
    }
    process.stdout.write(lines.join('\n') + '\n');
  } else {
    throw new Error('usage: dbffile_tool.js write FILE LAYOUT | read FILE');
  }
}

main().catch((e) => { console.error(e.message); process.exit(1); });
