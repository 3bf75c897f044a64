// Puts the page together: page.html with its styles, the compiled module and the page's script
// inlined, so that one file works from file:// and from any static host.
//   node assemble.mjs WEB_FOLDER MODULE.js OUT.html
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';

const [folder, modulePath, outPath] = process.argv.slice(2);
const read = (path) => readFileSync(path, 'utf8');
// Nothing inside a script may close its element.
const inline = (text) => text.replace(/<\/(script)/gi, '<\\/$1');

let html = read(join(folder, 'page.html'));
const parts = {
  '<!--STYLE-->': `<style>\n${read(join(folder, 'page.css'))}</style>`,
  '<!--MODULE-->': `<script>\n${inline(read(modulePath))}\n</script>`,
  '<!--SCRIPT-->': `<script>\n${inline(read(join(folder, 'page.js')))}\n</script>`,
};
for (const [mark, text] of Object.entries(parts)) {
  if (!html.includes(mark)) throw new Error(`page.html has no ${mark}`);
  html = html.split(mark).join(text);
}
writeFileSync(outPath + '.tmp', html);
renameSync(outPath + '.tmp', outPath);
