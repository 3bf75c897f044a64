// A replace of the sample ROM's full-screen logo with the 640x480 16-colour sample logo, in the
// page in headless Chromium against the native quilmark-cli. The page's time is its Replace
// button from the click to the download offered (the controller's replace and confirmation,
// the preview of the new logo, the space line and the new ROM's bytes); the command line's is a
// whole `quilmark-cli replace` process (start, read, the same work, the written file), and one
// with --dry-run (no file written). They run in turn, RUNS times each after a warm-up; medians and their ratio are printed.
//
//   node web_bench.mjs PAGE QUILMARK_CLI SAMPLE_DIR WORK_DIR [RUNS]
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { byTestId as T, findChromium, launch, openPage } from '../tests/web/browser.mjs';

const [pagePath, cli, sampleDir, work, runsText] = process.argv.slice(2);
const runs = Number(runsText || 15);
const rom = join(sampleDir, 'sample.rom');
const bmp = join(sampleDir, 'logo_640x480.bmp');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// A whole quilmark-cli replace; with `dryRun`, everything but the written file.
function nativeMs(dryRun) {
  const args = ['replace', rom, bmp, '--kind', 'oem'];
  args.push(...(dryRun ? ['--dry-run'] : ['-o', join(work, 'native.rom'), '--force']));
  const start = process.hrtime.bigint();
  const r = spawnSync(cli, args);
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (r.status !== 0) throw new Error(`quilmark-cli replace failed: ${r.stderr}`);
  return ms;
}

const trouble = [];
const browser = await launch(findChromium());
try {
  const { page } = await openPage(browser, pagePath, 'en-US', trouble);
  async function pageMs() {
    await page.setInputFiles(T('rom-input'), rom);
    await page.waitForSelector(`${T('facts')}:not([hidden])`);
    await page.setInputFiles(T('picture-input'), bmp);
    await page.waitForSelector(`${T('replace')}:not([disabled])`);
    // The button's handler runs the replace to its end before click() returns.
    return page.evaluate(() => {
      const start = performance.now();
      document.querySelector('[data-testid=replace]').click();
      const ms = performance.now() - start;
      if (document.querySelector('[data-testid=download]').hidden) throw new Error('no download');
      return ms;
    });
  }
  await pageMs();
  nativeMs(false);
  const inPage = [], native = [], dry = [];
  for (let i = 0; i < runs; ++i) {
    inPage.push(await pageMs());
    native.push(nativeMs(false));
    dry.push(nativeMs(true));
  }
  if (trouble.length) throw new Error(trouble.join('\n'));
  const p = median(inPage), n = median(native), d = median(dry);
  console.log(`replace of the sample's full-screen logo, median of ${runs}:`);
  console.log(`  page in Chromium        ${p.toFixed(1)} ms  (min ${Math.min(...inPage).toFixed(1)}, max ${Math.max(...inPage).toFixed(1)})`);
  console.log(`  quilmark-cli           ${n.toFixed(1)} ms  (min ${Math.min(...native).toFixed(1)}, max ${Math.max(...native).toFixed(1)})`);
  console.log(`  quilmark-cli --dry-run ${d.toFixed(1)} ms  (min ${Math.min(...dry).toFixed(1)}, max ${Math.max(...dry).toFixed(1)})`);
  console.log(`  ratio                  page/cli ${(p / n).toFixed(2)}, page/dry run ${(p / d).toFixed(2)} (goal: at most 2)`);
} finally {
  await browser.close();
}
