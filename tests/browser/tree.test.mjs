// Expanding and collapsing through real clicks: the state lives only in the
// links, so these follow the links the browser resolves, history included.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launch, openPage, rows, clickExpander, url, SHOTS } from './browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const TOP = ['Guide', 'The tree view', 'Nodes', 'Request state'];
const GUIDE = ['Getting started', 'Getting started, in a new window', 'Pages of this site'];
const NODES = ['Nodes.Add', 'Node properties'];

test('index.asp: plus opens a branch, minus closes it, two stay open, Back restores', async () => {
  const page = await openPage(browser.context);
  await page.goto(url('index.asp'));
  assert.deepEqual(await rows(page), TOP);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'index.png') });

  await clickExpander(page, 'guide');
  const guideOpen = ['Guide', ...GUIDE, 'The tree view', 'Nodes', 'Request state'];
  assert.deepEqual(await rows(page), guideOpen);
  if (SHOTS) await page.screenshot({ path: join(SHOTS, 'index-expanded.png') });

  // A second branch opens without closing the first.
  await clickExpander(page, 'nodes');
  const bothOpen = ['Guide', ...GUIDE, 'The tree view', 'Nodes', ...NODES, 'Request state'];
  assert.deepEqual(await rows(page), bothOpen);

  // Back is the page before the last click, not a fresh tree.
  await page.goBack();
  assert.deepEqual(await rows(page), guideOpen);
  await page.goForward();
  assert.deepEqual(await rows(page), bothOpen);

  // Closing one leaves the other open; closing both gives the first tree.
  await clickExpander(page, 'guide');
  assert.deepEqual(await rows(page), ['Guide', 'The tree view', 'Nodes', ...NODES, 'Request state']);
  await clickExpander(page, 'nodes');
  assert.deepEqual(await rows(page), TOP);

  assert.deepEqual(page.responses.filter((r) => r.status >= 400), []);
  await page.close();
});

test('keys with & and % survive a click on their expander', async () => {
  const page = await openPage(browser.context);
  await page.goto(url('test/keys.asp'));
  assert.deepEqual(await rows(page), ['Ampersand', 'Percent', 'Lookalike']);

  const cases = [
    { key: 'a&b', row: 'Ampersand', child: 'Ampersand child' },
    { key: '100%', row: 'Percent', child: 'Percent child' },
    { key: '%41=&Exp=N', row: 'Lookalike', child: 'Lookalike child' },
  ];
  for (const { key, row, child } of cases) {
    await page.goto(url('test/keys.asp'));
    await clickExpander(page, key);
    assert.equal(await page.locator('#sNode').innerText(), key, `sNode for ${key}`);
    const shown = await rows(page);
    assert.equal(shown[shown.indexOf(row) + 1], child, `${key} opened: ${shown}`);
    assert.equal(await page.locator('#selected').innerText(), row);

    // The open branch is carried on the next link as a Node parameter:
    // opening a second branch must keep this one open.
    const other = cases.find((c) => c.key !== key);
    await clickExpander(page, other.key);
    const both = await rows(page);
    assert.ok(both.includes(child) && both.includes(other.child), `${key} then ${other.key}: ${both}`);

    // And its minus closes it again.
    await clickExpander(page, key);
    assert.ok(!(await rows(page)).includes(child), `${key} closed`);
  }
  await page.close();
});
