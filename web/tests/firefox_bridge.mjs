// Firefox for the page's tests (engines.py's Firefox): Debian's firefox-esr,
// headless, driven over WebDriver BiDi by puppeteer-core from the test tools'
// folder (KORVEX_WEB_TEST_TOOLS, filled by make test-web). Reads one request
// a line on standard input, as JSON, and answers each with one line:
// {value} or {error}.
//   {op: 'open', url}                 loads url
//   {op: 'run', script, args}         the value of a function body, as
//                                     WebDriver's Execute Script (a promise
//                                     is waited for)
//   {op: 'choose', css, paths}        sets the files of a file input
//   {op: 'click', css}                a real click at the element
//   {op: 'keys', keys}                real key presses ("ArrowRight") to the
//                                     element in focus
//   {op: 'errors'}                    the console's errors since the last ask
//   {op: 'quit'}
// Argument: the folder downloads go to.
import { createRequire } from 'node:module';
import path from 'node:path';
import readline from 'node:readline';

const tools = process.env.KORVEX_WEB_TEST_TOOLS ?? 'build/web-test-tools';
const puppeteer = createRequire(path.resolve(tools, 'package.json'))('puppeteer-core');
const downloads = process.argv[2];

const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: process.env.KORVEX_FIREFOX ?? '/usr/bin/firefox-esr',
  headless: true,
  defaultViewport: { width: 1200, height: 900 },
  extraPrefsFirefox: {
    'browser.download.dir': downloads,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.alwaysOpenPanel': false,
    'media.autoplay.default': 0,
    'media.autoplay.blocking_policy': 0,
  },
});
const page = (await browser.pages())[0] ?? (await browser.newPage());
let errors = [];
page.on('console', (message) => {
  if (message.type() === 'error') {
    errors.push(message.text());
  }
});
page.on('pageerror', (error) => errors.push(String(error)));

const operations = {
  open: async ({ url }) => {
    await page.goto(url, { waitUntil: 'load' });
    await page.bringToFront();
  },
  run: ({ script, args }) =>
    page.evaluate((body, values) => new Function(body).apply(null, values), script, args ?? []),
  choose: async ({ css, paths }) => {
    const input = await page.$(css);
    await input.uploadFile(...paths);
  },
  click: ({ css }) => page.click(css),
  keys: async ({ keys }) => {
    for (const key of keys) {
      await page.keyboard.press(key);
    }
  },
  errors: () => {
    const told = errors;
    errors = [];
    return told;
  },
  quit: () => browser.close(),
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const request = JSON.parse(line);
  let answer;
  try {
    answer = { value: (await operations[request.op](request)) ?? null };
  } catch (error) {
    answer = { error: String(error && error.stack ? error.stack : error) };
  }
  process.stdout.write(`${JSON.stringify(answer)}\n`);
  if (request.op === 'quit') {
    break;
  }
}
await browser.close().catch(() => {});
