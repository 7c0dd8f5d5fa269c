// make bench-web's runs in one browser (chromium or firefox, driven by
// puppeteer-core over CDP or WebDriver BiDi): on one movie, alternating, the
// page's walk (choosing the movie to its card done) against the browser's
// own reads of the same file in a worker (bench/floor.html: a stream of the
// File, 4 MiB slices read asynchronously, 4 MiB FileReaderSync blocks), and
// Download all (click to the ZIP whole on the disk) against saving the movie
// as one Blob slice, and its stream as the page saves one; the browser's
// memory (its processes' resident bytes) while it saves. Prints one JSON object.
//
// Usage: node bench_browser.mjs BROWSER URL MOVIE RUNS SCRATCH
// (URL: the site's folder, with the page at index.html and the benchmark's
// pages at bench/; KORVEX_NPM: the folder puppeteer-core is installed in.)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [browserName, url, movie, runsText, scratch] = process.argv.slice(2);
const runs = Number(runsText);
const puppeteer = createRequire(path.join(process.env.KORVEX_NPM, 'x.js'))('puppeteer-core');
const downloads = path.join(scratch, `downloads-${browserName}`);
fs.rmSync(downloads, { recursive: true, force: true });
fs.mkdirSync(downloads, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function WaitFor(what, check, seconds = 600) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}`);
    }
    await sleep(10);
  }
}

async function Launch() {
  if (browserName === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      extraPrefsFirefox: {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/zip,video/quicktime',
      },
    });
  }
  const browser = await puppeteer.launch({
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    userDataDir: path.join(scratch, 'chromium-profile'),
  });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  return browser;
}

// The resident bytes of the browser's processes: its own and every one
// below it.
function BrowserMemory(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc')) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(pid)]);
    } catch {
      // gone meanwhile, or not a process
    }
  }
  let total = 0;
  for (const pending = [root]; pending.length > 0;) {
    const pid = pending.pop();
    try {
      total += Number(fs.readFileSync(`/proc/${pid}/statm`, 'utf8').split(' ')[1]) * 4096;
    } catch {
      // gone meanwhile
    }
    pending.push(...(children.get(pid) ?? []));
  }
  return total;
}

// Seconds until name lies whole in the downloads (size bytes, no partial
// file beside it), the browser's peak memory above rest meanwhile; removes
// the file.
async function Saved(browser, name, size, start, rest) {
  const file = path.join(downloads, name);
  let peak = rest;
  await WaitFor(name, () => {
    peak = Math.max(peak, BrowserMemory(browser.process().pid));
    const partial = fs.readdirSync(downloads).some((n) => /\.(crdownload|part)$/.test(n));
    return !partial && fs.existsSync(file) && fs.statSync(file).size === size;
  });
  const seconds = (performance.now() - start) / 1000;
  fs.rmSync(file);
  return { seconds, rise: peak - rest };
}

const kWatch = `
  window.benchStart = null;
  window.benchDone = null;
  document.addEventListener('change', () => { window.benchStart = performance.now(); },
    { capture: true });
  new MutationObserver(() => {
    if (window.benchDone === null && document.querySelector('.card.done, .card.refused')) {
      window.benchDone = performance.now();
    }
  }).observe(document.getElementById('movies'), { subtree: true, attributes: true, childList: true });
`;

async function Walk(browser, page, save) {
  await page.goto(`${url}/index.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  await sleep(1000); // the worker's engine compiled
  await page.evaluate(kWatch);
  await (await page.$('#choose-files')).uploadFile(movie);
  const seconds = await WaitFor('the card', () => page.evaluate(
    () => window.benchDone !== null && (window.benchDone - window.benchStart) / 1000));
  const refused = await page.evaluate(() => document.querySelector('.card.refused') !== null);
  if (refused) {
    throw new Error('the page refused the movie');
  }
  const heap = await page.evaluate(
    () => (window.korvexWorkerHeap ?? 0) + (window.korvexWorkerReadAhead ?? 0));
  if (!save) {
    return { seconds, heap };
  }
  // The grid whole first: it is listed a batch at a time after the walk.
  await WaitFor('the thumbnails', () => page.evaluate(() => {
    const card = document.querySelector('.card.done');
    return card.querySelectorAll('.thumbnail').length === Number(card.dataset.frames);
  }));
  const rest = BrowserMemory(browser.process().pid);
  const start = performance.now();
  await page.click('.download-all');
  // The ZIP's name from the button, its size as the button knows it.
  const [name, size] = await page.evaluate(() => {
    const button = document.querySelector('.download-all');
    return [button.textContent.replace(/^Download all \((.*), [^,]*\)$/, '$1'),
      Number(button.dataset.size)];
  });
  return { seconds, heap, save: await Saved(browser, name, size, start, rest) };
}

async function Floor(page, method) {
  await page.evaluate((m) => {
    window.floorResults = [];
    window.readFloor(m);
  }, method);
  return WaitFor(method, () => page.evaluate(() => window.floorResults[0]?.seconds));
}

// Saves the movie as one Blob slice (saveSlice) or its stream as the page
// saves one (saveStreamed).
async function SaveFloor(browser, page, how, name) {
  const rest = BrowserMemory(browser.process().pid);
  const start = performance.now();
  await page.evaluate((h, n) => { window[h](n); }, how, name);
  return Saved(browser, name, fs.statSync(movie).size, start, rest);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const browser = await Launch();
try {
  const page = await browser.newPage();
  const results = { walk: [], stream: [], slices: [], sync: [], save: [], slice: [],
    streamed: [], saveRise: [], sliceRise: [], streamedRise: [], heap: 0 };
  for (let run = 0; run < runs; ++run) {
    const walk = await Walk(browser, page, true);
    results.walk.push(walk.seconds);
    results.heap = Math.max(results.heap, walk.heap);
    results.save.push(walk.save.seconds);
    results.saveRise.push(walk.save.rise);
    await page.goto(`${url}/bench/floor.html`, { waitUntil: 'load' });
    await (await page.$('#file')).uploadFile(movie);
    for (const method of ['stream', 'slices', 'sync']) {
      results[method].push(await Floor(page, method));
    }
    const slice = await SaveFloor(browser, page, 'saveSlice', 'slice.mov');
    results.slice.push(slice.seconds);
    results.sliceRise.push(slice.rise);
    const streamed = await SaveFloor(browser, page, 'saveStreamed', 'streamed.mov');
    results.streamed.push(streamed.seconds);
    results.streamedRise.push(streamed.rise);
    process.stderr.write(`${browserName} run ${run + 1}: ` +
      `walk ${walk.seconds.toFixed(2)} s, stream ${results.stream.at(-1).toFixed(2)} s, ` +
      `slices ${results.slices.at(-1).toFixed(2)} s, sync ${results.sync.at(-1).toFixed(2)} s, ` +
      `save ${walk.save.seconds.toFixed(2)} s, one slice ${slice.seconds.toFixed(2)} s, ` +
      `its stream ${streamed.seconds.toFixed(2)} s\n`);
  }
  const medians = Object.fromEntries(Object.entries(results)
    .map(([key, values]) => [key, Array.isArray(values) ? median(values) : values]));
  console.log(JSON.stringify({ browser: browserName, runs, medians, results }));
} finally {
  await browser.close();
}
