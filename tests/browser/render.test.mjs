// What the browser draws: every picture loads, and the rows line up so the
// dotted tree lines join from one row to the next.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openPage, rows, clickExpander, treeImages, url, SHOTS } from './browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

async function assertImagesLoad(page) {
  const broken = await page.evaluate(() =>
    [...document.images].filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.src));
  assert.deepEqual(broken, [], 'images that did not load');
  assert.deepEqual(page.responses.filter((r) => r.status >= 400), [], 'error responses');
  assert.deepEqual(page.failed, [], 'failed requests');
}

// Rows are 20 px apart, every 20 px picture is 20 px high and fills its
// row, and a picture's bottom is the top of the picture under it in the
// same column, so no gap opens in the dotted lines.
async function assertRowsJoin(page, n, label) {
  const imgs = (await treeImages(page, n)).filter((i) => i.declared === 20);
  if (imgs.length === 0) return 0;
  for (const i of imgs) assert.equal(i.height, 20, `${label}: ${i.src} height`);
  const tops = [...new Set(imgs.map((i) => i.top))].sort((a, b) => a - b);
  const rowsByTop = tops.map((t) => imgs.filter((i) => i.top === t));
  for (let r = 1; r < tops.length; r++) {
    assert.equal(tops[r] - tops[r - 1], 20, `${label}: row ${r} starts ${tops[r] - tops[r - 1]} px below row ${r - 1}`);
    let shared = 0;
    for (const lower of rowsByTop[r]) {
      const upper = rowsByTop[r - 1].find((u) => u.left === lower.left);
      if (!upper) continue;
      shared++;
      assert.equal(upper.bottom, lower.top, `${label}: column at x=${lower.left}, rows ${r - 1}/${r}`);
    }
    assert.ok(shared > 0, `${label}: rows ${r - 1} and ${r} share no column`);
  }
  return tops.length;
}

test('index.asp: pictures load and rows join, closed and three levels open', async () => {
  const page = await openPage(browser.context);
  await page.goto(url('index.asp'));
  await assertImagesLoad(page);
  assert.equal(await assertRowsJoin(page, 0, 'closed'), 4);

  await clickExpander(page, 'treeview');
  await clickExpander(page, 'styles');
  await clickExpander(page, 'state');
  assert.deepEqual(await rows(page), [
    'Guide', 'The tree view', 'Properties', 'Styles', 'All sixteen side by side', 'Show',
    'Nodes', 'Request state', 'Links and the query string', 'A large tree',
  ]);
  await assertImagesLoad(page);
  assert.equal(await assertRowsJoin(page, 0, 'open'), 10);
  await page.close();
});

test('gallery.asp: sixteen trees, every picture loads, rows join in each', async () => {
  const page = await openPage(browser.context);
  await page.goto(url('gallery.asp'));
  assert.equal(await page.locator('.gallery .card .treeview').count(), 16);
  await assertImagesLoad(page);

  // All sixteen trees read the same keys, so opening the deepest branch in
  // the fullest style opens it in every tree.
  const full = await page.locator('.card').evaluateAll((cards) => cards.findIndex((c) => c.id === 's7l1'));
  await clickExpander(page, 'src', full);
  await clickExpander(page, 'model', full);
  await clickExpander(page, 'view', full);
  assert.equal(await page.locator('.card.clicked').getAttribute('id'), 's7l1');
  const expected = await rows(page, full);
  assert.ok(expected.includes('node.js') && expected.includes('tree.js'), `${expected}`);
  await assertImagesLoad(page);

  const ids = await page.locator('.card').evaluateAll((cards) => cards.map((c) => c.id));
  let withLines = 0;
  for (let n = 0; n < 16; n++) {
    assert.deepEqual(await rows(page, n), expected, `${ids[n]} rows`);
    if (await assertRowsJoin(page, n, ids[n])) withLines++;
  }
  assert.ok(withLines >= 8, `only ${withLines} trees draw 20 px pictures`);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'gallery.png'), fullPage: true });
  await page.close();
});
