// The links a tree writes, followed by the browser: captions that toggle a
// branch where there is no expander, node addresses and their targets, the
// anchor that brings a long page back to the clicked line, and the host
// answering many pages at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, rows, clickExpander, url } from './browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The link in `scope` whose text is exactly `caption`. Not by role: a
// node's tool tip is its link's title and so may become its accessible name.
async function captionLink(scope, caption) {
  const index = await scope.evaluate((el, caption) =>
    [...el.querySelectorAll('a')].findIndex((a) =>
      a.textContent.replace(/\u00a0/g, ' ').trim() === caption), caption);
  if (index < 0) throw new Error(`no link ${JSON.stringify(caption)}`);
  return scope.locator('a').nth(index);
}

// Follows the caption link in `scope` and waits for the page it leads to.
async function follow(page, scope, caption) {
  const link = await captionLink(scope, caption);
  const before = page.url();
  await Promise.all([page.waitForURL((u) => u.href !== before), link.click()]);
}

test('gallery.asp: in a style without expanders the caption opens and closes a branch', async () => {
  const page = await openPage(browser.context);
  await page.goto(url('gallery.asp'));
  const card = page.locator('#s0l1');
  assert.match(await card.locator('h3').innerText(), /tvwTextOnly/);
  const tree = card.locator('.treeview');
  assert.equal(await tree.locator('img').count(), 0, 'style 0 draws no pictures, so no expanders');

  const closed = ['Documents', 'Sources', 'To do'];
  assert.deepEqual(await rows(card), closed);

  await follow(page, page.locator('#s0l1 .treeview'), 'Sources');
  assert.deepEqual(await rows(page.locator('#s0l1')),
    ['Documents', 'Sources', 'model', 'view', 'empty folder', 'To do']);
  assert.equal(await page.locator('.card.clicked').getAttribute('id'), 's0l1');

  await follow(page, page.locator('#s0l1 .treeview'), 'Sources');
  assert.deepEqual(await rows(page.locator('#s0l1')), closed);
  assert.deepEqual(page.responses.filter((r) => r.status >= 400), []);
  await page.close();
});

test('index.asp: a node link goes to its address, one with a target opens a new window', async () => {
  const page = await openPage(browser.context);
  await page.goto(url('index.asp'));
  await clickExpander(page, 'guide');
  const tree = page.locator('.treeview');
  const here = page.url();

  const newWindow = await captionLink(tree, 'Getting started, in a new window');
  assert.equal(await newWindow.getAttribute('target'), '_blank');
  const [popup] = await Promise.all([
    browser.context.waitForEvent('page'),
    newWindow.click(),
  ]);
  await popup.waitForLoadState();
  assert.equal(popup.url(), url('start.html'));
  assert.equal(page.url(), here, 'the page with the tree stays where it was');
  await popup.close();

  const pagesBefore = browser.context.pages().length;
  const sameWindow = await captionLink(tree, 'Getting started');
  assert.equal(await sameWindow.getAttribute('target'), null);
  const [response] = await Promise.all([
    page.waitForNavigation(),
    sameWindow.click(),
  ]);
  assert.equal(response.status(), 200);
  assert.equal(page.url(), url('start.html'));
  assert.equal(browser.context.pages().length, pagesBefore, 'no new window');
  await page.close();
});

test('big.asp: with AutoScrolling an expander far down brings the page back to its line', async () => {
  const page = await openPage(browser.context);
  // Short enough that the last top-level node is below the fold, so only
  // the anchor can bring it back into view after the reload.
  await page.setViewportSize({ width: 1280, height: 400 });
  await page.goto(url('big.asp'));
  assert.equal(await page.evaluate(() => window.scrollY), 0);

  const key = 'n10';
  const target = await page.locator('.treeview').evaluate((tree, key) =>
    [...tree.querySelectorAll('a')].findIndex((a) =>
      a.querySelector('img') && new URL(a.href).searchParams.get('sNode') === key), key);
  assert.ok(target >= 0, `an expander for ${key}`);
  const link = page.locator('.treeview a').nth(target);
  assert.equal(new URL(await link.getAttribute('href'), page.url()).hash, `#${key}`);

  const start = await link.boundingBox();
  assert.ok(start.y >= page.viewportSize().height, `${key} starts in view at ${start.y}`);
  await link.scrollIntoViewIfNeeded();
  await clickExpander(page, key);
  assert.equal(new URL(page.url()).hash, `#${key}`);
  assert.ok((await rows(page)).includes('Node 101'), 'n10 is open');

  const scrollY = await page.evaluate(() => window.scrollY);
  assert.ok(scrollY > 0, `scrollY ${scrollY}`);
  const box = await page.locator(`a[name="${key}"]`).boundingBox();
  assert.ok(box, `an anchor named ${key}`);
  const height = page.viewportSize().height;
  assert.ok(box.y >= 0 && box.y < height, `anchor top ${box.y} outside 0..${height}`);
  await page.close();
});

test('the host answers twelve pages opened at once', async () => {
  const paths = Array.from({ length: 12 }, (_, i) => (i % 2 ? 'gallery.asp' : 'index.asp'));
  const pages = await Promise.all(paths.map(() => openPage(browser.context)));
  const responses = await Promise.all(pages.map((p, i) => p.goto(url(paths[i]))));
  for (let i = 0; i < pages.length; i++) {
    assert.equal(responses[i].status(), 200, `${paths[i]} #${i}`);
    const trees = paths[i] === 'gallery.asp' ? 16 : 1;
    assert.equal(await pages[i].locator('.treeview').count(), trees, `${paths[i]} #${i} trees`);
    const first = await rows(pages[i], trees - 1);
    assert.ok(first.length >= 3, `${paths[i]} #${i} drew ${first}`);
  }
  await Promise.all(pages.map((p) => p.close()));
});
