// The page in headless Chromium, as a user drives it: open the sample ROM, put in a 16-colour
// BMP, then a PNG photo that the page converts, and download each new ROM; a damaged ROM is
// refused. Each downloaded ROM must pass the native `quilmark-cli verify`, and its logo must be
// the one the native `replace` (`replace --convert` for the photo) puts in for the same
// picture. No request may leave the page, and no page error may occur. Screenshots of the page
// in English and in Chinese go to SHOTS.
//
//   node page_test.mjs PAGE QUILMARK_CLI SAMPLE_DIR PHOTO BMP8_100x80 FORMATS_DIR WORK_DIR SHOTS_DIR
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { byTestId as T, findChromium, launch, openPage } from './browser.mjs';

const [pagePath, cli, sampleDir, photo, bmp8, formats, work, shots] = process.argv.slice(2);
const sampleRom = join(sampleDir, 'sample.rom');
const bmp = join(sampleDir, 'logo_640x480.bmp');

const run = (...args) => spawnSync(cli, args, { encoding: 'utf8' });
function mustRun(...args) {
  const r = run(...args);
  assert.equal(r.status, 0, `quilmark-cli ${args.join(' ')}: ${r.stderr}`);
  return r;
}
// The logo of `kind` in `rom` as save-logo writes it.
function logoOf(rom, name, kind) {
  const out = join(work, name);
  mustRun('save-logo', rom, '--kind', kind, '-o', out, '--force');
  return readFileSync(out);
}

async function replaceAndDownload(page, expectedName, file) {
  await page.waitForSelector(`${T('replace')}:not([disabled])`);
  await page.click(T('replace'));
  await page.waitForSelector(`${T('download')}:not([hidden])`);
  const href = await page.getAttribute(T('download'), 'href');
  assert.ok(href && href.startsWith('blob:'), `download href ${href}`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(T('download'))]);
  assert.equal(download.suggestedFilename(), expectedName);
  const path = join(work, file);
  await download.saveAs(path);
  return path;
}

// The downloaded ROM holds, and its logo of `kind` is what the native replace of the sample
// makes of `nativeArgs`.
function judge(webRom, nativeArgs, label, kind = 'oem') {
  const verify = run('verify', webRom);
  assert.equal(verify.status, 0, `${label}: verify: ${verify.stdout}${verify.stderr}`);
  const nativeRom = join(work, `${label}-native.rom`);
  mustRun('replace', sampleRom, '--kind', kind, ...nativeArgs, '-o', nativeRom, '--force');
  const web = logoOf(webRom, `${label}-web-logo.bmp`, kind);
  const native = logoOf(nativeRom, `${label}-native-logo.bmp`, kind);
  assert.ok(web.equals(native), `${label}: the page's logo differs from the native replace's`);
  assert.equal(readFileSync(webRom).length, readFileSync(sampleRom).length);
}

const chromiumPath = findChromium();
assert.ok(chromiumPath, 'no chromium on PATH (or QM_CHROMIUM)');
const trouble = [];
const browser = await launch(chromiumPath);
try {
  const { page } = await openPage(browser, pagePath, 'en-US', trouble);
  assert.equal(await page.getAttribute('html', 'lang'), 'en');

  // A file that is no ROM: the dialog's words, with its reason.
  await page.setInputFiles(T('rom-input'), bmp);
  await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
  assert.match(await page.textContent(T('status')), /^Error opening ROM file — logo_640x480\.bmp — .*\(status [0-9A-F]+h\)$/);
  assert.ok(await page.isHidden(T('facts')));

  // The sample ROM and a 16-colour BMP: taken as it is, stored as GRFX.
  await page.setInputFiles(T('rom-input'), sampleRom);
  await page.waitForSelector(`${T('facts')}:not([hidden])`);
  const facts = await page.textContent(T('facts'));
  for (const part of ['1048576 bytes', 'all 12 hold', 'GRFX, 640*480', 'can grow by 859380 bytes'])
    assert.ok(facts.includes(part), `facts lack "${part}": ${facts}`);
  assert.ok(await page.isChecked(T('kind-oem')));
  assert.ok(await page.isHidden(T('damage')));
  await page.setInputFiles(T('picture-input'), bmp);
  await page.waitForFunction(() => document.getElementById('space').textContent.includes('fits'));
  assert.match(await page.textContent(T('caption')), /as it will be stored: GRFX, 640\*480/);
  const rom1 = await replaceAndDownload(page, 'sample_new.rom', 'bmp-web.rom');
  assert.equal(await page.textContent(T('status')), 'New logo is created');
  assert.match(await page.textContent(T('caption')), /In the new ROM: GRFX/);
  judge(rom1, [bmp], 'bmp');

  // A ROM file of two identical halves comes back doubled, as from the command line.
  const doubledPath = join(work, 'doubled.rom');
  writeFileSync(doubledPath, Buffer.concat([readFileSync(sampleRom), readFileSync(sampleRom)]));
  await page.setInputFiles(T('rom-input'), doubledPath);
  await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
  await page.setInputFiles(T('picture-input'), bmp);
  const doubled = readFileSync(await replaceAndDownload(page, 'doubled_new.rom', 'doubled-web.rom'));
  assert.equal(doubled.length, 2 * readFileSync(sampleRom).length);
  assert.ok(doubled.subarray(0, doubled.length / 2).equals(doubled.subarray(doubled.length / 2)));
  assert.equal(run('verify', join(work, 'doubled-web.rom')).status, 0);

  // The small logo, with a 640x80 16-colour BMP; the switch to Chinese keeps the download.
  await page.setInputFiles(T('rom-input'), sampleRom);
  await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
  await page.check(T('kind-small'));
  await page.setInputFiles(T('picture-input'), join(sampleDir, 'logo_640x80.bmp'));
  await page.waitForFunction(() => document.getElementById('caption').textContent.includes('640*80'));
  const small = await replaceAndDownload(page, 'sample_new.rom', 'small-web.rom');
  judge(small, [join(sampleDir, 'logo_640x80.bmp')], 'small', 'small');
  await page.click(T('language'));
  assert.ok(await page.isVisible(T('download')));
  assert.match(await page.textContent(T('caption')), /新ROM中的图像/);
  await page.click(T('language'));

  // A PNG photo: converted in the page with the default fit, background and dither.
  await page.setInputFiles(T('rom-input'), sampleRom);
  await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
  await page.setInputFiles(T('picture-input'), photo);
  await page.waitForFunction(() => document.getElementById('caption').textContent.includes('converted'));
  const preview = await page.$eval(T('preview'), (c) => [c.width, c.height]);
  assert.deepEqual(preview, [640, 480]);
  await page.screenshot({ path: join(shots, 'web-en.png'), fullPage: true });
  const rom2 = await replaceAndDownload(page, 'sample_new.rom', 'photo-web.rom');
  judge(rom2, [photo, '--convert'], 'photo');

  // Save image as PNG: the logo of the new ROM, as a PNG file.
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click(T('save-png'))]);
  assert.equal(saved.suggestedFilename(), 'sample_oem_logo.png');
  const png = readFileSync(await saved.path());
  assert.equal(png.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');

  // A 256-colour BMP of 100x80 is taken as it is, after the size warning: asked in the page
  // (Cancel first, as the command line without --yes), then answered OK.
  await page.setInputFiles(T('rom-input'), sampleRom);
  await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
  await page.setInputFiles(T('picture-input'), bmp8);
  await page.waitForFunction(() => document.getElementById('caption').textContent.includes('BMP, 100*80'));
  await page.click(T('replace'));
  await page.waitForSelector(`${T('question')}:not([hidden])`);
  assert.match(await page.textContent(T('status')), /image Size not be 640x480/);
  assert.ok(await page.isHidden(T('download')));
  await page.click(T('answer-ok'));
  await page.waitForSelector(`${T('download')}:not([hidden])`);
  const [warnedRom] = await Promise.all([page.waitForEvent('download'), page.click(T('download'))]);
  await warnedRom.saveAs(join(work, 'bmp8-web.rom'));
  assert.equal(run('verify', join(work, 'bmp8-web.rom')).status, 0);

  // The formats the picture layer adds (GIF, WebP, TIFF) are converted in the page too; the
  // TIFF's ROM is judged against the native replace --convert.
  await page.setInputFiles(T('rom-input'), sampleRom);
  await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
  for (const name of ['gif_64x48.gif', 'webp_lossless_alpha_64x48.webp', 'tiff_lzw_64x48.tif']) {
    await page.setInputFiles(T('picture-input'), join(formats, name));
    await page.waitForSelector('body:not([data-busy])', { state: 'attached' });
    assert.match(await page.textContent(T('caption')), /converted: GRFX, 640\*480/, name);
  }
  const tiff = await replaceAndDownload(page, 'sample_new.rom', 'tiff-web.rom');
  judge(tiff, [join(formats, 'tiff_lzw_64x48.tif'), '--convert'], 'tiff');

  // A damaged ROM: refused with the command line's words, and nothing to download.
  const damaged = readFileSync(sampleRom);
  const chain = execFileSync(cli, ['info', '--json', sampleRom], { encoding: 'utf8' });
  const stored = JSON.parse(chain).modules.find((m) => !m.compressed && m.type === 2);
  assert.ok(stored, 'the sample has no stored module of type 2 to damage');
  damaged[stored.rom_offset + 0x200] ^= 0x5A;
  const damagedPath = join(work, 'damaged.rom');
  writeFileSync(damagedPath, damaged);
  const cliRefusal = run('replace', damagedPath, bmp, '--kind', 'oem', '-o', join(work, 'never.rom'));
  assert.equal(cliRefusal.status, 1);
  await page.setInputFiles(T('rom-input'), damagedPath);
  await page.waitForSelector(`${T('damage')}:not([hidden])`);
  // Each line is the command line's, word for word, but for the option it names; the last one
  // is the status.
  const lines = (await page.textContent('#damage-lines')).split('\n');
  assert.equal(lines.length, 3);
  assert.equal(await page.textContent(T('status')), lines[2]);
  assert.match(lines[2], /damaged/);
  for (const line of lines) {
    const words = line.replace(/^damaged\.rom: /, '').replace('"go on anyway"', '--ignore-checksums');
    assert.ok(cliRefusal.stderr.includes(`quilmark-cli: ${damagedPath}: ${words}\n`),
              `not the command line's words: ${line}\n${cliRefusal.stderr}`);
  }
  await page.setInputFiles(T('picture-input'), bmp);
  await page.waitForFunction(() => document.getElementById('space').textContent.includes('fits'));
  assert.ok(await page.isDisabled(T('replace')), 'Replace is offered for a damaged ROM');
  assert.ok(await page.isHidden(T('download')), 'a download is offered for a damaged ROM');
  // Going on anyway is the user's explicit choice, and the damage stays on show.
  await page.check(T('go-on'));
  const forced = await replaceAndDownload(page, 'damaged_new.rom', 'damaged-web.rom');
  assert.ok(await page.isVisible(T('damage')));
  // The new ROM keeps the damage where verify sees it.
  const forcedVerify = run('verify', forced);
  assert.equal(forcedVerify.status, 1);
  assert.match(forcedVerify.stdout, /module 5, .*module checksum does not hold/);

  // The same page in Chinese, as a browser set to Chinese opens it.
  const zh = await openPage(browser, pagePath, 'zh-CN', trouble);
  assert.equal(await zh.page.getAttribute('html', 'lang'), 'zh-CN');
  // This time the ROM is dropped on the page.
  const dropped = await zh.page.evaluateHandle(({ name, base64 }) => {
    const transfer = new DataTransfer();
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    transfer.items.add(new File([bytes], name));
    return transfer;
  }, { name: 'sample.rom', base64: readFileSync(sampleRom).toString('base64') });
  await zh.page.dispatchEvent('main', 'drop', { dataTransfer: dropped });
  await zh.page.waitForSelector(`${T('facts')}:not([hidden])`);
  assert.equal(await zh.page.textContent(T('rom-name')), 'sample.rom');
  await zh.page.setInputFiles(T('picture-input'), bmp);
  await zh.page.waitForFunction(() => document.getElementById('space').textContent.includes('放得下'));
  assert.match(await zh.page.textContent(T('replace')), /替换图像/);
  await zh.page.screenshot({ path: join(shots, 'web-zh.png'), fullPage: true });
  // The switch turns it to English.
  await zh.page.click(T('language'));
  assert.match(await zh.page.textContent(T('replace')), /Replace/);

  assert.deepEqual(trouble, [], 'requests or errors in the page');
  console.log('page test: 7 ROMs made and checked (4 judged against the native replace, one doubled), GIF, WebP and TIFF converted, a size warning answered, a damaged ROM refused, screenshots in ' + shots);
} catch (e) {
  if (trouble.length) console.error(trouble.join('\n'));
  for (const context of browser.contexts())
    for (const p of context.pages())
      console.error(await p.evaluate(() => ['status', 'caption', 'space', 'messages']
        .map((id) => `${id}: ${document.getElementById(id).textContent}`).join('\n')));
  throw e;
} finally {
  await browser.close();
}
