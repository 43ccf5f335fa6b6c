// Shared set-up for the browser tests: the system chromium through
// playwright-core, a page that records every response, and readers for the
// tree the page drew.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const BASE = process.env.ARBORA_BASE_URL;
export const SHOTS = process.env.ARBORA_SCREENSHOTS;
if (!BASE) throw new Error('ARBORA_BASE_URL is not set; run tests/browser/run.sh');

export const url = (path) => new URL(path, BASE).href;

// A fresh profile per run so no cache, cookie or earlier state hides a
// missing image or a stale page.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'arbora-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ARBORA_CHROMIUM || 'chromium',
    headless: true,
    args: [
      '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update',
      '--disable-sync',
    ],
    viewport: { width: 1280, height: 900 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new page whose `responses` lists every response it saw, so a test can
// check that nothing came back 404 (an image with a wrong name still gets a
// box of the right size from its WIDTH and HEIGHT attributes).
export async function openPage(context) {
  const page = await context.newPage();
  page.responses = [];
  page.failed = [];
  page.on('response', (r) => page.responses.push({ url: r.url(), status: r.status() }));
  page.on('requestfailed', (r) => page.failed.push(r.url()));
  return page;
}

// The captions of the visible rows of the n-th tree on the page, top down.
// Show writes one row per visible node, rows separated by <BR>.
export async function rows(page, n = 0) {
  const text = await page.locator('.treeview').nth(n).innerText();
  return text.split('\n').map((s) => s.replace(/\u00a0/g, ' ').trim()).filter(Boolean);
}

// Clicks the expander (the linked plus or minus picture) that toggles
// `key` in the n-th tree, and waits for the page it leads to.
export async function clickExpander(page, key, n = 0) {
  const index = await page.locator('.treeview').nth(n).evaluate((tree, key) => {
    const links = [...tree.querySelectorAll('a')];
    return links.findIndex((a) =>
      a.querySelector('img') && new URL(a.href).searchParams.get('sNode') === key);
  }, key);
  if (index < 0) throw new Error(`no expander for ${JSON.stringify(key)}`);
  const link = page.locator('.treeview').nth(n).locator('a').nth(index);
  const before = page.url();
  await Promise.all([
    page.waitForURL((u) => u.href !== before),
    link.locator('img').click(),
  ]);
}

// The pictures of the n-th tree's rows that are 20 px high (tree lines,
// expanders and the blanks between them), with their boxes.
export async function treeImages(page, n = 0) {
  return page.locator('.treeview').nth(n).evaluate((tree) =>
    [...tree.querySelectorAll('img')].map((img) => {
      const r = img.getBoundingClientRect();
      return {
        src: img.getAttribute('src'), declared: Number(img.getAttribute('height')),
        left: r.left, top: r.top, bottom: r.bottom, width: r.width, height: r.height,
      };
    }));
}
