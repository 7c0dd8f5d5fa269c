// The worker's engine build under node: the messages the page gets for real
// movies made by korvex-make-movie, held against the native korvex-cli -w -r
// and --repair (its words on standard error, its outputs byte for byte), and
// the ZIP the page saves, read back by Python's zipfile. The files lie in the engine's
// memory file system here; the page's WORKERFS mount is the browser test's.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const cli = process.env.KORVEX_CLI;
const makeMovie = process.env.KORVEX_MAKE_MOVIE;
const KorvexEngine = createRequire(import.meta.url)(path.resolve(process.env.KORVEX_ENGINE));

const sourceWeb = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvex-web-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

function Make(file, ...options) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  execFileSync(makeMovie, [...options, file]);
}

// The engine with a folder of files copied into its memory, as the worker
// mounts the chosen ones, and the messages it posts.
async function EngineOver(folder) {
  const messages = [];
  const engine = await KorvexEngine({ korvexPost: (message) => messages.push(message) });
  const copy = (from, to) => {
    engine.FS.mkdir(to);
    for (const name of fs.readdirSync(from)) {
      const source = path.join(from, name);
      if (fs.statSync(source).isDirectory()) {
        copy(source, `${to}/${name}`);
      } else {
        engine.FS.writeFile(`${to}/${name}`, fs.readFileSync(source));
      }
    }
  };
  copy(folder, '/take');
  engine.FS.chdir('/take');
  return { engine, messages };
}

// Every message of taking args in folder.
async function Take(folder, args) {
  const { engine, messages } = await EngineOver(folder);
  TakeIn(engine, args);
  return messages;
}

function TakeIn(engine, args) {
  for (const arg of args) {
    engine.ccall('KorvexArgument', null, ['string'], [arg]);
  }
  engine.ccall('KorvexTake', null, [], []);
}

// The file the page would save: its pieces, slices of movie where marked
// (of movies[source - 1] for a file of several movies).
function Assemble(movies, made, pieces) {
  const sources = Array.isArray(movies) ? movies : [movies];
  const parts = [];
  for (let i = 0; i < pieces.length; i += 3) {
    const [source, start, end] = [pieces[i], pieces[i + 1], pieces[i + 2]];
    parts.push(source ? sources[source - 1].subarray(start, end) : made.subarray(start, end));
  }
  return Buffer.concat(parts);
}

// Unpacks a ZIP with Python's zipfile, which checks every entry's CRC.
function Unzip(zipPath, into) {
  execFileSync('/usr/bin/python3', ['-c',
    'import sys, zipfile\n' +
    'with zipfile.ZipFile(sys.argv[1]) as z:\n' +
    '    bad = z.testzip()\n' +
    '    assert bad is None, "bad CRC: " + bad\n' +
    '    z.extractall(sys.argv[2])\n', zipPath, into]);
}

function SameFolders(actual, expected) {
  assert.deepEqual(fs.readdirSync(actual).sort(), fs.readdirSync(expected).sort());
  for (const name of fs.readdirSync(expected)) {
    assert.ok(fs.readFileSync(path.join(actual, name)).equals(
      fs.readFileSync(path.join(expected, name))), `${name} differs`);
  }
}

// Every file below folder, by its path from it.
function FilesBelow(folder) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((name) => fs.statSync(path.join(folder, name)).isFile()).sort();
}

test('a batch of movies, a refused file and a card\'s folder tree: korvex-cli -r\'s order, ' +
  'words and outputs',
  async () => {
    const folder = path.join(scratch, 'batch');
    Make(path.join(folder, 'clip.mov'), '--frames', '7', '--size', '64x48');
    // Odd sound (a WAV pad byte), frames in the other order of name and case.
    Make(path.join(folder, 'card', 'b.mov'), '--frames', '3', '--rate', '8001');
    Make(path.join(folder, 'card', 'A.MOV'), '--frames', '4', '--fps', '30', '--size', '32x32');
    Make(path.join(folder, 'card', 'DCIM', '100OLYMP', 'P1010001.MOV'), '--frames', '2');
    fs.writeFileSync(path.join(folder, 'card', 'notes.txt'), 'not a movie');
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'not a movie either');
    // A movie cut inside its last frames: korvex-cli warns of it.
    const whole = fs.readFileSync(path.join(folder, 'clip.mov'));
    fs.writeFileSync(path.join(folder, 'cut.mov'), whole.subarray(0, whole.length - 1500));
    fs.mkdirSync(path.join(folder, 'empty'));
    const args = ['clip.mov', 'notes.txt', 'card', 'empty', 'cut.mov', 'gone.mov'];

    const messages = await Take(folder, args);
    const movies = messages.filter((m) => m.type === 'movie');
    assert.deepEqual(movies.map((m) => m.path),
      ['clip.mov', 'notes.txt', 'card/A.MOV', 'card/b.mov', 'card/DCIM/100OLYMP/P1010001.MOV',
        'cut.mov', 'gone.mov']);
    assert.deepEqual(movies.map((m) => m.movie), [0, 1, 2, 3, 4, 5, 6]);

    // Every line korvex-cli writes on standard error, in the same order.
    const run = spawnSync(cli, ['-w', '-q', '-r', '-o', fs.mkdtempSync(path.join(scratch, 'all-')),
      ...args], { cwd: folder, encoding: 'utf8' });
    const told = messages.flatMap((m) => {
      if (['argument', 'refused', 'failed'].includes(m.type)) return [m.text];
      return m.type === 'done' ? m.notes : [];
    });
    // (The page has no --rate to offer for a movie whose sound has no rate.)
    assert.deepEqual(told, run.stderr.trimEnd().split('\n')
      .map((line) => line.replace('; give --rate HZ to write a WAV file.', '.')));

    for (const movie of movies) {
      const mine = messages.filter((m) => m.movie === movie.movie);
      const done = mine.find((m) => m.type === 'done');
      if (!done) continue;
      const expected = fs.mkdtempSync(path.join(scratch, 'cli-'));
      // (Its status is 1 for the cut movie's raw sound.)
      spawnSync(cli, ['-w', '-q', '-o', expected, movie.path], { cwd: folder });
      const bytes = fs.readFileSync(path.join(folder, movie.path));

      // Progress: korvex-cli's percents, rising; every frame listed once, named.
      const progress = mine.filter((m) => m.type === 'progress');
      const percents = progress.map((m) => m.percent);
      assert.deepEqual(percents, [...percents].sort((a, b) => a - b));
      const names = progress.flatMap((m) => m.names);
      assert.equal(names.length, done.frames);
      assert.deepEqual(progress.map((m) => m.first),
        progress.map((m, i) => progress.slice(0, i).reduce((n, p) => n + p.names.length, 0)));
      const pictures = progress.flatMap((m) => [...m.pictures]);
      names.forEach((name, i) => assert.ok(
        bytes.subarray(pictures[2 * i], pictures[2 * i + 1]).equals(
          fs.readFileSync(path.join(expected, name))), `${name} differs`));

      const zipPath = path.join(scratch, `${movie.movie}-${done.zipName}`);
      fs.writeFileSync(zipPath, Assemble(bytes, done.zipMade, done.zipPieces));
      const unzipped = fs.mkdtempSync(path.join(scratch, 'zip-'));
      Unzip(zipPath, unzipped);
      // A movie found below the item it came through lies in those folders,
      // as korvex-cli -r -o lays it out.
      SameFolders(path.join(unzipped, ...movie.path.split('/').slice(1, -1)), expected);
      assert.ok(Assemble(bytes, done.soundMade, done.soundPieces).equals(
        fs.readFileSync(path.join(expected, done.soundName))));
    }

    // Two cards' movies of one name get two archives.
    assert.equal(messages.find((m) => m.type === 'done' && m.movie === 4).zipName,
      '100OLYMP_P1010001.zip');
    const clip = messages.find((m) => m.type === 'done' && m.movie === 0);
    assert.deepEqual(
      [clip.frames, clip.framesText, clip.width, clip.height, clip.fps, clip.fpsText,
        clip.soundName, clip.soundRate, clip.zipName],
      [7, '7 frames', 64, 48, 15, '15', 'clip.wav', 8000, 'clip.zip']);
    // Only the cut movie is offered a repair.
    assert.deepEqual(messages.filter((m) => m.type === 'done').map((m) => [m.movie, m.repairable]),
      [[0, 0], [2, 0], [3, 0], [4, 0], [5, 1]]);
    const a = messages.find((m) => m.type === 'done' && m.movie === 2);
    assert.deepEqual([a.width, a.height, a.fps, a.zipName], [32, 32, 30, 'A.zip']);
    // The MP4's name and exact rate; none for the cut movie, whose rates
    // went with its index.
    const cut = messages.find((m) => m.type === 'done' && m.movie === 5);
    assert.deepEqual([clip.mp4Name, clip.frameTimeScale, clip.frameDuration, cut.frameTimeScale],
      ['clip.mp4', 15, 1, 0]);
  });

test('more than 65535 frames: a ZIP64 archive that Python reads whole', async () => {
  const folder = path.join(scratch, 'long');
  Make(path.join(folder, 'long.mov'), '--frames', '66000', '--size', '8x8', '--rate', '100');
  const messages = await Take(folder, ['long.mov']);
  const done = messages.find((m) => m.type === 'done');
  assert.equal(done.frames, 66000);
  const zipPath = path.join(scratch, 'long.zip');
  fs.writeFileSync(zipPath, Assemble(fs.readFileSync(path.join(folder, 'long.mov')),
    done.zipMade, done.zipPieces));
  const listed = execFileSync('/usr/bin/python3', ['-c',
    'import sys, zipfile\n' +
    'with zipfile.ZipFile(sys.argv[1]) as z:\n' +
    '    assert z.testzip() is None\n' +
    '    names = z.namelist()\n' +
    '    print(len(names), names[0], names[65999], names[-1])\n', zipPath], { encoding: 'utf8' });
  assert.equal(listed.trim(), '66001 long.jpg long_65999.jpg long.wav');
});

// A take's ZIP as the page has it made (take-zip.js): every movie walked
// among messages handed back, the file of the i-th dated modified(i).
// Returns the movies handed and the engine's "takeZip" message.
function TakeZipOf(engine, messages, name, modified = () => Date.now()) {
  const context = {};
  vm.runInNewContext(`${fs.readFileSync(path.join(sourceWeb, 'take-zip.js'), 'utf8')}
    this.TakeZip = TakeZip;`, context);
  const walked = messages.filter((m) => m.type === 'movie').flatMap((movie) => {
    const done = messages.find((m) => m.type === 'done' && m.movie === movie.movie);
    if (!done) return [];
    const pictures = messages.filter((m) => m.type === 'progress' && m.movie === movie.movie)
      .flatMap((m) => [...m.pictures]);
    return [{ path: movie.path, folder: movie.folder,
      pictures: Float64Array.from([...done.crcs].flatMap((crc, j) =>
        [pictures[2 * j], pictures[2 * j + 1], crc])),
      soundMade: done.soundMade, soundPieces: done.soundPieces, soundName: done.soundName,
      soundCrc: done.soundCrc, zipName: done.zipName }];
  }).map((movie, i) => ({ ...movie, modified: modified(i) }));
  context.TakeZip(engine, name, walked);
  const zip = messages.at(-1);
  assert.equal(zip.type, 'takeZip');
  return { walked, zip };
}

test('a folder\'s take in one ZIP: korvex-cli -r -w -o DIR\'s files, byte for byte', async () => {
  const folder = path.join(scratch, 'take');
  const dcim = path.join(folder, 'DCIM');
  Make(path.join(dcim, '100OLYMP', 'P1010001.MOV'), '--frames', '3');
  // Its pictures' names are P1010001's second and third: they go on past them.
  Make(path.join(dcim, '100OLYMP', 'P1010001_1.MOV'), '--frames', '4', '--rate', '8001');
  Make(path.join(dcim, '101OLYMP', 'P1010001.MOV'), '--frames', '5', '--size', '80x60');
  // Named as the take's ZIP would be: the take's goes on to DCIM_1.zip.
  Make(path.join(dcim, 'DCIM.MOV'), '--frames', '2');
  // Its sound stays raw.
  Make(path.join(dcim, 'RAW.MOV'), '--frames', '2');
  const raw = fs.readFileSync(path.join(dcim, 'RAW.MOV'));
  raw.write('twos', raw.lastIndexOf('raw '));
  fs.writeFileSync(path.join(dcim, 'RAW.MOV'), raw);
  fs.writeFileSync(path.join(dcim, 'notes.mov'), 'not a movie');

  const { engine, messages } = await EngineOver(folder);
  TakeIn(engine, ['DCIM']);
  // Each movie's own time dates its entries.
  const moment = new Date(2024, 4, 17, 13, 45, 58).getTime();
  const { walked, zip } = TakeZipOf(engine, messages, 'DCIM', (i) => moment + i * 60000);
  assert.deepEqual(walked.map((m) => [m.path, m.folder]), [
    ['DCIM/100OLYMP/P1010001.MOV', '100OLYMP/'], ['DCIM/100OLYMP/P1010001_1.MOV', '100OLYMP/'],
    ['DCIM/101OLYMP/P1010001.MOV', '101OLYMP/'], ['DCIM/DCIM.MOV', ''], ['DCIM/RAW.MOV', '']]);
  assert.equal(zip.name, 'DCIM_1.zip');

  const zipPath = path.join(scratch, zip.name);
  fs.writeFileSync(zipPath, Assemble(walked.map((m) => fs.readFileSync(path.join(folder, m.path))),
    zip.zipMade, zip.zipPieces));
  const unzipped = fs.mkdtempSync(path.join(scratch, 'take-zip-'));
  Unzip(zipPath, unzipped);
  const expected = fs.mkdtempSync(path.join(scratch, 'take-cli-'));
  spawnSync(cli, ['-r', '-w', '-q', '-o', expected, 'DCIM'], { cwd: folder });
  const files = FilesBelow(expected);
  assert.ok(files.includes('100OLYMP/P1010001_1_1.jpg') && files.includes('RAW.raw'));
  assert.deepEqual(FilesBelow(unzipped), files);
  for (const name of files) {
    assert.ok(fs.readFileSync(path.join(unzipped, name)).equals(
      fs.readFileSync(path.join(expected, name))), `${name} differs`);
  }
  const dates = execFileSync('/usr/bin/python3', ['-c',
    'import sys, zipfile\n' +
    'with zipfile.ZipFile(sys.argv[1]) as z:\n' +
    '    print(*sorted({"%d-%d-%d %d:%d:%d" % i.date_time for i in z.infolist()}))\n',
    zipPath], { encoding: 'utf8' });
  assert.equal(dates.trim(), ['13:45:58', '13:46:58', '13:47:58', '13:48:58', '13:49:58']
    .map((time) => `2024-5-17 ${time}`).join(' '));
});

// The stream the page's service worker saves a ZIP from (pieces.js, a
// classic script): the pieces' bytes in order, whether the frames lie close
// (the sound's slices join the pictures' reads), far apart (the sound's
// slices are taken from the pictures' reads, held until the ZIP stores the
// sound) or in runs longer than one read, and of several movies in a
// folder's ZIP.
test('pieces.js: the ZIP\'s bytes from the movie in large reads', async () => {
  const context = { ReadableStream };
  vm.runInNewContext(`${fs.readFileSync(path.join(sourceWeb, 'pieces.js'), 'utf8')}
    this.PiecesStream = PiecesStream;`, context);
  const folder = path.join(scratch, 'pieces');
  // In one ZIP, in this order: a movie's slices are never read from another,
  // though another's large reads cover its sound (close after apart), or its
  // frames begin just behind the end of the one before (late after close:
  // its frames lie behind a larger header).
  const movies = {
    'long.mov': ['--frames', '150', '--size', '640x480', '--detail', '8'],
    'apart.mov': ['--frames', '40', '--size', '640x480', '--detail', '8'],
    'close.mov': ['--frames', '30', '--size', '64x48'],
    'late.mov': ['--frames', '3', '--v', '52000'],
  };
  for (const [name, options] of Object.entries(movies)) {
    Make(path.join(folder, name), ...options);
  }
  const { engine, messages } = await EngineOver(folder);
  TakeIn(engine, Object.keys(movies));
  const Streamed = async (files, made, pieces) => {
    const chunks = [];
    for await (const chunk of context.PiecesStream(files.map((bytes) => new Blob([bytes])),
      made, pieces)) {
      chunks.push(chunk);
    }
    return Buffer.concat(chunks);
  };
  for (const name of Object.keys(movies)) {
    const movie = messages.find((m) => m.type === 'movie' && m.name === name);
    const done = messages.find((m) => m.type === 'done' && m.movie === movie.movie);
    const bytes = fs.readFileSync(path.join(folder, name));
    assert.ok((await Streamed([bytes], done.zipMade, done.zipPieces))
      .equals(Assemble(bytes, done.zipMade, done.zipPieces)), name);
  }
  // All three in one ZIP: each read from its own movie.
  const { walked, zip } = TakeZipOf(engine, messages, 'pieces');
  const files = walked.map((m) => fs.readFileSync(path.join(folder, m.path)));
  assert.ok((await Streamed(files, zip.zipMade, zip.zipPieces))
    .equals(Assemble(files, zip.zipMade, zip.zipPieces)));
});

// A movie made as options say and then cut inside its last frame, as a
// recording cut off: with its index behind the media data (the camera's
// way) the index goes too, which ffprobe refuses as "moov atom not found";
// with it in front (--moov-first) the description survives.
function MakeCut(file, ...options) {
  const whole = `${file}.whole`;
  Make(whole, ...options);
  const bytes = fs.readFileSync(whole);
  fs.rmSync(whole);
  const index = bytes.lastIndexOf(Buffer.from('moov')) - 4;
  const mediaEnd = options.includes('--moov-first') ? bytes.length : index;
  const lastFrame = bytes.lastIndexOf(Buffer.from([0xff, 0xd8, 0xff]), mediaEnd);
  fs.writeFileSync(file, bytes.subarray(0, lastFrame + 100));
}

test('Repair: korvex-cli --repair\'s movie and words, from each source of rates', async () => {
  const healthy = ['--frames', '4', '--fps', '10', '--rate', '11025'];
  const otherSize = ['--frames', '4', '--fps', '30', '--rate', '22050', '--size', '80x60'];
  const otherRates = ['--frames', '4', '--fps', '15', '--rate', '8000'];
  const cases = [
    { name: 'its own description, the index in front',
      made: { 'c.mov': healthy },
      cut: { 'b.mov': ['--frames', '4', '--fps', '12', '--rate', '16000', '--moov-first'] },
      repair: 'b.mov' },
    { name: 'the nearest movie chosen with it of the same frame size',
      made: { 'a.mov': otherSize, 'c.mov': healthy, 'd.mov': otherRates },
      cut: { 'b.mov': healthy },
      repair: 'b.mov' },
    { name: 'a disk check\'s file beside a card\'s movies',
      made: { 'A.MOV': otherSize, 'G.MOV': healthy, 'Z.MOV': otherRates },
      cut: { 'FILE0001.CHK': healthy },
      repair: 'FILE0001.CHK' },
    { name: 'alone: nothing, then the rates typed',
      made: {},
      cut: { 'b.mov': healthy },
      repair: 'b.mov',
      typed: [25, 22050] },
  ];
  for (const [i, c] of cases.entries()) {
    const folder = path.join(scratch, `repair-${i}`);
    for (const [name, options] of Object.entries(c.made)) Make(path.join(folder, name), ...options);
    for (const [name, options] of Object.entries(c.cut)) MakeCut(path.join(folder, name), ...options);
    const { engine, messages } = await EngineOver(folder);
    TakeIn(engine, fs.readdirSync(folder));
    const movie = messages.find((m) => m.type === 'movie' && m.path === c.repair).movie;
    assert.deepEqual(messages.filter((m) => m.type === 'done' && m.repairable).map((m) => m.movie),
      [movie], c.name);

    const Repair = (fps, soundRate) => {
      const from = messages.length;
      engine.ccall('KorvexRepair', null, ['number', 'string', 'number', 'number'],
        [movie, c.repair, fps, soundRate]);
      return messages.slice(from);
    };
    const Cli = (...rates) => {
      const out = fs.mkdtempSync(path.join(scratch, 'repaired-'));
      const run = spawnSync(cli, ['--repair', '-q', ...rates, '-o', out, c.repair],
        { cwd: folder, encoding: 'utf8' });
      return { out, status: run.status, lines: run.stderr.split('\n').filter((l) => l) };
    };
    let rates = [];
    if (c.typed) {
      const [unrepaired] = Repair(0, 0).filter((m) => m.type !== 'repairing');
      const expected = Cli();
      assert.equal(expected.status, 1, c.name);
      assert.equal(unrepaired.type, 'unrepaired', c.name);
      assert.equal(unrepaired.needsRates, 1, c.name);
      assert.deepEqual([...unrepaired.notes, unrepaired.text], expected.lines, c.name);
      // Rates korvex-cli refuses are told, not tried.
      for (const [fps, soundRate] of [[1001, 8000], [15, 65536], [12.5, 8000], [NaN, 8000]]) {
        const [refused] = Repair(fps, soundRate);
        assert.deepEqual([refused.type, refused.needsRates], ['unrepaired', 1], c.name);
      }
      rates = ['--fps', String(c.typed[0]), '--rate', String(c.typed[1])];
    }
    const told = Repair(...(c.typed ?? [0, 0]));
    const percents = told.filter((m) => m.type === 'repairing').map((m) => m.percent);
    assert.ok(percents.length > 0 && percents.every((p, j) => j === 0 || p > percents[j - 1]));
    const repaired = told.find((m) => m.type === 'repaired');
    assert.ok(repaired, `${c.name}: ${JSON.stringify(told.at(-1))}`);
    const expected = Cli(...rates);
    assert.equal(expected.status, 0, c.name);
    assert.deepEqual(fs.readdirSync(expected.out), [repaired.name], c.name);
    assert.deepEqual(repaired.notes, expected.lines, c.name);
    const bytes = fs.readFileSync(path.join(folder, c.repair));
    assert.ok(Assemble(bytes, repaired.movieMade, repaired.moviePieces).equals(
      fs.readFileSync(path.join(expected.out, repaired.name))), `${c.name}: the bytes differ`);
  }
});

test('Repair: what plays is left alone and what lost its front is found, as korvex-cli does', async () => {
  const folder = path.join(scratch, 'repair-sweep');
  const options = ['--frames', '12', '--size', '160x120', '--detail', '8'];
  Make(path.join(folder, 'P1010001.MOV'), ...options);
  Make(path.join(folder, 'P1010001_repaired.mov'), ...options);
  Make(path.join(folder, 'P1010002.MOV'), ...options);
  const damaged = fs.readFileSync(path.join(folder, 'P1010002.MOV'));
  damaged.fill(0, 0, 4096); // the preview atom, the layout and the first frames
  fs.writeFileSync(path.join(folder, 'P1010002.MOV'), damaged);
  const { engine, messages } = await EngineOver(folder);
  const cases = [
    ['P1010001.MOV', 'P1010001.MOV: nothing to repair: its index reads whole.'],
    ['P1010001_repaired.mov', 'P1010001_repaired.mov: nothing to repair: a repaired movie.'],
    ['P1010002.MOV', null],
  ];
  for (const [i, [name, text]] of cases.entries()) {
    const from = messages.length;
    engine.ccall('KorvexRepair', null, ['number', 'string', 'number', 'number'], [i, name, 0, 0]);
    const told = messages.slice(from).filter((m) => m.type !== 'repairing');
    const out = fs.mkdtempSync(path.join(scratch, 'repaired-'));
    const run = spawnSync(cli, ['--repair', '-q', '-o', out, name], { cwd: folder, encoding: 'utf8' });
    assert.equal(run.status, 0, name);
    const lines = run.stderr.split('\n').filter((l) => l);
    if (text) {
      assert.deepEqual(told.map((m) => [m.type, m.text]), [['unrepaired', text]], name);
      assert.deepEqual(fs.readdirSync(out), [], name);
      continue;
    }
    const [repaired] = told;
    assert.equal(repaired.type, 'repaired', `${name}: ${JSON.stringify(repaired)}`);
    assert.deepEqual(repaired.notes, lines, name);
    assert.ok(Assemble(damaged, repaired.movieMade, repaired.moviePieces).equals(
      fs.readFileSync(path.join(out, repaired.name))), `${name}: the bytes differ`);
  }
});
