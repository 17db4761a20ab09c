// The page's figures in Debian's Chromium (headless): what it downloads (gzip -9, as a
// server that compresses sends it), the time from the start of its load to the first
// refresh shown (the median of several loads), and over 20 emulated seconds of the
// stored intro the intervals between the refreshes it showed (a picture drawn anew or
// the same one kept) and how late each was against the time it was due. Prints Markdown.
//   node bench/page_bench.mjs [PAGE_FOLDER]        (default build/web)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const folder = path.resolve(process.argv[2] || path.join(repo, 'build/web'));
const { chromium } = await import(
  pathToFileURL(path.join(repo, 'tests/web/node_modules/playwright-core/index.mjs')));

const gzipped = (file) => zlib.gzipSync(fs.readFileSync(path.join(folder, file)), { level: 9 }).length;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const served = ['index.html', 'page.css', 'page.js', 'retrace.js', 'retrace.wasm', 'icon.png'];
const total = served.reduce((sum, file) => sum + gzipped(file), 0);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png' };
const server = http.createServer((request, response) => {
  const file = path.join(folder, path.basename(new URL(request.url, 'http://x').pathname) || 'index.html');
  if (!fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await chromium.launch({
  executablePath: process.env.RETRACE_CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'],
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const firsts = [];
for (let i = 0; i < 7; ++i) {
  const page = await browser.newPage();
  await page.goto(address);
  await page.waitForFunction('retrace.state.firstShown !== null', null, { timeout: 10000 });
  firsts.push(await page.evaluate(() => retrace.state.firstShown));
  await page.close();
}
const single = await browser.newPage();
await single.goto(pathToFileURL(path.join(folder, 'retrace.html')).href);
await single.waitForFunction('retrace.state.firstShown !== null', null, { timeout: 10000 });
const singleFirst = await single.evaluate(() => retrace.state.firstShown);
await single.close();

const page = await browser.newPage();
await page.goto(address);
await page.waitForFunction('retrace.state.firstShown !== null', null, { timeout: 10000 });
const start = await page.evaluate(() => retrace.state.refreshesAt.length);
await page.waitForTimeout(20000);
const { refreshesAt, lateness } = await page.evaluate(() => ({
  refreshesAt: retrace.state.refreshesAt, lateness: retrace.state.lateness,
}));
await browser.close();
server.close();

const times = refreshesAt.slice(start);
const intervals = times.slice(1).map((t, i) => t - times[i]);
const mean = intervals.reduce((a, b) => a + b, 0) / intervals.length;
const spread = Math.sqrt(intervals.reduce((a, b) => a + (b - mean) ** 2, 0) / intervals.length);
const monitor = 1000 / median(intervals);
const refreshMs = 1000 / 70.086;
const late = lateness.slice(start);
const lateOverPeriod = late.filter((l) => l > refreshMs).length;

console.log('| figure | value | goal |');
console.log('|---|---|---|');
for (const file of served) console.log(`| ${file} (gzip -9) | ${kb(gzipped(file))} | |`);
console.log(`| the served page, all of it (gzip -9) | ${kb(total)} | at most 160 KB |`);
console.log(`| sound_worklet.js, only with sound (gzip -9) | ${kb(gzipped('sound_worklet.js'))} | |`);
const onDemand = (files) => files.map((file) => `${file} ${kb(gzipped(file))}`).join(', ');
console.log(`| png_file.js, at the first picture saved (gzip -9) | ${kb(gzipped('png_file.js'))} | |`);
console.log(`| the editor, when first opened (gzip -9) | ${onDemand(['editor.js', 'zip_file.js', 'retrace_editor.js', 'retrace_editor.wasm'])} | |`);
console.log(`| the video's encoder, at the first video (gzip -9) | ${onDemand(['video.js', 'webm_file.js', 'retrace_record.js', 'retrace_record.wasm'])} | |`);
if (fs.existsSync(path.join(folder, 'RETRACE.EXE')))
  console.log(`| the DOS program, at its download (gzip -9) | ${onDemand(['RETRACE.EXE'])} | |`);
console.log(`| preview.png, only for link previews | ${kb(fs.statSync(path.join(folder, 'preview.png')).size)} | |`);
console.log(`| retrace.html, the single file (gzip -9) | ${kb(gzipped('retrace.html'))} | |`);
console.log(`| load to the first refresh shown, served (median of ${firsts.length}) | ${median(firsts).toFixed(0)} ms | at most 100 ms |`);
console.log(`| load to the first refresh shown, retrace.html from file:// | ${singleFirst.toFixed(0)} ms | |`);
console.log(`| refreshes shown in 20 s (monitor ${monitor.toFixed(2)} Hz) | ${times.length} | |`);
console.log(`| interval between them: mean, spread (sd), min, max | ${mean.toFixed(2)}, ${spread.toFixed(2)}, ${Math.min(...intervals).toFixed(2)}, ${Math.max(...intervals).toFixed(2)} ms | |`);
console.log(`| lateness against the due time: median, max | ${median(late).toFixed(2)}, ${Math.max(...late).toFixed(2)} ms | |`);
console.log(`| refreshes shown later than one refresh period (${refreshMs.toFixed(2)} ms) | ${lateOverPeriod} | none |`);
const missed = intervals.filter((i) => i > 1.5 * (1000 / monitor)).length;
console.log(`| animation frames the browser itself let pass (intervals over 1.5 periods) | ${missed} | |`);
