// Headless Chromium for the page's test and benchmark, through playwright-core: the browser
// found on PATH (or QM_CHROMIUM), started with no network of its own, and a page opened from
// file:// that records every request, page error and console error. playwright-core comes from
// the npm folder QM_NODE_PACKAGES names (its package.json and lock are this folder's).
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const packages = process.env.QM_NODE_PACKAGES || new URL('.', import.meta.url).pathname;
const { chromium } = createRequire(join(packages, 'package.json'))('playwright-core');

export function findChromium() {
  if (process.env.QM_CHROMIUM) return process.env.QM_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  return null;
}

export async function launch(executablePath) {
  return chromium.launch({
    executablePath,
    headless: true,
    // Without these the browser reaches for the network at start; the page itself needs none.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// Opens `pagePath` in a new context with the browser language `locale`. `trouble` collects
// every request beyond the page itself, every page error and every console error.
export async function openPage(browser, pagePath, locale, trouble) {
  const context = await browser.newContext({ locale, acceptDownloads: true,
                                             viewport: { width: 1000, height: 1300 } });
  const page = await context.newPage();
  const url = pathToFileURL(pagePath).href;
  page.on('request', (request) => {
    const u = request.url();
    if (u !== url && !u.startsWith('data:') && !u.startsWith('blob:')) trouble.push(`request: ${u}`);
  });
  page.on('pageerror', (error) => trouble.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') trouble.push(`console error: ${message.text()}`);
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]', { timeout: 30000 });
  return { context, page };
}

export const byTestId = (id) => `[data-testid="${id}"]`;
