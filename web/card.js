// A movie's card: waiting, then its progress while the worker walks it
// (with Cancel), then what was found (count, frame size, rates), the
// thumbnails, the player, the downloads and, when the engine finds the index
// lost or wrong, the repair; or the engine's words when the movie was
// refused or failed. The engine's words about options and neighbouring
// movies are said in the page's terms (words.js).
import { Mp4Offer } from './mp4.js';
import { Player } from './player.js';
import { BlobOfPieces, PiecesSize, Save } from './save.js';
import { SavePieces } from './savestream.js';
import { Thumbnails } from './thumbnails.js';
import { kMostWavRate, WavBlob } from './wav.js';
import { PageWords, RawSoundReason, RepairProblemWords } from './words.js';

export function Element(tag, className, text) {
  const element = document.createElement(tag);
  if (className) {
    element.className = className;
  }
  if (text !== undefined) {
    element.textContent = text;
  }
  return element;
}

function Button(text, onClick, className) {
  const button = Element('button', className, text);
  button.type = 'button';
  button.addEventListener('click', onClick);
  return button;
}

// A file's size as people read it: "306 MB", "2.4 MB", "87 KB".
export function SizeText(bytes) {
  if (bytes < 1e6) {
    return `${Math.max(1, Math.round(bytes / 1e3))} KB`;
  }
  return `${(bytes / 1e6).toFixed(bytes < 10e6 ? 1 : 0)} MB`;
}

// Replaces the children of parent; when the focus was among the old ones, it
// goes to the first button among the new, so that it never falls to the
// page's body.
function ReplaceKeepingFocus(parent, ...children) {
  const hadFocus = parent.contains(document.activeElement);
  parent.replaceChildren(...children);
  if (hadFocus) {
    (parent.querySelector('button, input') ?? parent.closest('.card'))?.focus();
  }
}

// Download all: a button that saves the ZIP that pieces of files make (made
// and pieces as the worker sends them, size bytes) streamed to the disk; while
// it runs, the button waits and its progress, in a bar and in words, and a
// Cancel stand beside it. Returns them in one element.
export function DownloadAll(name, size, files, made, pieces) {
  const element = Element('span', 'download');
  const status = Element('span', 'save-status');
  const button = Button(`Download all (${name}, ${SizeText(size)})`, async () => {
    const stop = new AbortController();
    const bar = Element('progress', 'saving');
    bar.max = size;
    bar.value = 0;
    const cancel = Button('Cancel', () => stop.abort(), 'cancel cancel-save');
    status.textContent = `Saving ${name}…`;
    button.disabled = true;
    button.after(bar, cancel);
    let saved = false;
    try {
      saved = await SavePieces(name, 'application/zip', size, files, made, pieces, (bytes) => {
        bar.value = bytes;
        if (bytes > 0) {
          status.textContent = `Saving ${name}: ${SizeText(bytes)} of ${SizeText(size)}`;
        }
      }, stop.signal);
    } finally {
      const hadFocus = document.activeElement === cancel;
      bar.remove();
      cancel.remove();
      button.disabled = false;
      if (hadFocus) {
        button.focus();
      }
    }
    status.textContent = saved ? '' : stop.signal.aborted ?
      `Cancelled: ${name} was not saved.` : `The download of ${name} stopped before its end.`;
  }, 'download-all');
  button.dataset.size = size; // read by make bench-web
  element.append(button, status);
  return element;
}

// A card for a chosen item that stands for no movie.
export function ProblemCard(text) {
  const card = Element('article', 'card problem');
  card.append(Element('p', 'message', text));
  return card;
}

// A field for a whole number the user may type.
function NumberField(label, name, most) {
  const field = Element('label', 'rate', label);
  const input = Element('input');
  input.type = 'number';
  input.name = name;
  input.min = '1';
  input.max = String(most);
  input.step = '1';
  field.append(input);
  return field;
}

export class MovieCard {
  // actions: cancel() ends the walk; repair(fps, soundRate) queues the
  // repair (0: a rate not typed) and returns what cancelRepair(job) takes.
  constructor({ path, file }, actions) {
    this.path = path;
    this.file = file;
    this.actions = actions;
    this.pictures = []; // {start, end, name} per frame
    this.typed = { fps: '', soundRate: '' }; // the rates typed for the repair
    this.element = Element('article', 'card walking');
    this.element.tabIndex = -1; // where the focus goes when its buttons go
    this.element.dataset.path = path;
    this.status = Element('p', 'status', 'Waiting…');
    this.bar = Element('progress');
    this.bar.max = 100;
    this.bar.value = 0;
    this.facts = Element('p', 'facts');
    // Download all, the sound, the player; Cancel while the walk runs.
    this.buttons = Element('div', 'actions');
    this.buttons.append(Button('Cancel', () => actions.cancel(), 'cancel'));
    this.sound = Element('div', 'sound');
    this.notes = Element('ul', 'notes');
    this.stage = Element('div', 'stage');
    this.thumbnails = new Thumbnails(path, (picture) => this.PictureBlob(picture));
    this.repairing = Element('section', 'repair');
    this.element.append(Element('h2', '', path), this.status, this.bar, this.facts,
      this.buttons, this.sound, this.notes, this.repairing, this.stage, this.thumbnails.element);
  }

  OnStart() {
    this.status.textContent = 'Reading…';
  }

  OnProgress({ percent, framesText, first, pictures, names }) {
    this.status.textContent = `Reading: ${percent} %, ${framesText}`;
    this.bar.value = percent;
    const found = names.map((name, i) => ({
      start: pictures[2 * i], end: pictures[2 * i + 1], name,
    }));
    found.forEach((picture, i) => {
      this.pictures[first + i] = picture;
    });
    this.thumbnails.Add(first, found);
  }

  PictureBlob({ start, end }) {
    return this.file.slice(start, end, 'image/jpeg');
  }

  OnDone(done) {
    this.thumbnails.ListAll();
    this.done = done; // a folder's ZIP takes it (take.js)
    this.element.classList.replace('walking', 'done');
    this.element.dataset.frames = done.frames;
    this.bar.value = 100;
    this.status.textContent = `Done: ${done.framesText}`;
    const facts = [done.framesText];
    if (done.width > 0) {
      facts.push(`${done.width} × ${done.height} pixels`);
    }
    if (done.fpsText) {
      facts.push(`${done.fpsText} frames a second`);
    }
    facts.push(done.soundRate > 0 ? `sound ${done.soundRate} Hz, 8-bit mono`
      : 'sound of unknown rate');
    this.facts.textContent = facts.join(' · ');
    let rawReason = null;
    for (const note of done.notes) {
      const reason = RawSoundReason(note);
      if (reason !== null) {
        rawReason = reason;
      } else {
        this.notes.append(Element('li', '', PageWords(note)));
      }
    }

    const sound = () => BlobOfPieces([this.file], done.soundMade, done.soundPieces,
      done.soundRate > 0 ? 'audio/wav' : 'application/octet-stream');
    const buttons = [
      DownloadAll(done.zipName, PiecesSize(done.zipPieces), [this.file], done.zipMade,
        done.zipPieces),
    ];
    if (done.soundRate > 0) {
      buttons.push(Button(`Sound (${done.soundName})`, () => Save(sound(), done.soundName),
        'save-sound'));
    } else {
      this.OfferWav(sound, done.soundName.replace(/\.raw$/, '.wav'), rawReason);
    }
    if (done.frames > 0 && done.fps > 0) {
      buttons.push(Button('Play', () => this.Play(done, done.soundRate > 0 ? sound() : null),
        'play'));
    }
    ReplaceKeepingFocus(this.buttons, ...buttons);
    if (done.frames > 0) {
      this.buttons.after(new Mp4Offer(this.file, done, this.pictures, this.actions.mp4).element);
    }
    if (done.repairable) {
      this.OfferRepair();
    }
  }

  // The sound as a WAV file when the movie does not tell its rate: the user
  // types it (a repair that finds it fills it in).
  OfferWav(raw, name, reason) {
    const field = NumberField('Sound rate (Hz) ', 'wavRate', kMostWavRate);
    this.wavRate = field.querySelector('input');
    const problem = Element('p', 'message');
    const save = () => {
      const rate = Number(this.wavRate.value);
      if (!Number.isInteger(rate) || rate < 1 || rate > kMostWavRate) {
        problem.textContent = `The sound rate is a whole number from 1 to ${kMostWavRate} Hz.`;
        return;
      }
      problem.textContent = '';
      Save(WavBlob(raw(), rate), name);
    };
    const because = reason ? ` (${reason})` : '';
    this.sound.replaceChildren(
      Element('p', '', `The movie does not tell how fast its sound plays${because}. Type the ` +
        'sound rate to save the sound as a WAV file: the samples a second, in Hz, as the card of ' +
        'a healthy movie from the same camera shows it.'),
      field, Button(`Save the sound (${name})`, save, 'save-wav'), problem);
  }

  Play(done, wav) {
    const player = new Player(this.pictures, done, (picture) => this.PictureBlob(picture), wav,
      this.path);
    this.stage.append(player.element);
    player.Play();
    // The player's own button takes the focus before this one goes.
    player.button.focus();
    this.buttons.querySelector('.play').remove();
  }

  // The repair: a button, then the engine's words, the fields for the rates
  // when it found none, and the repaired movie to save.
  OfferRepair(...before) {
    ReplaceKeepingFocus(this.repairing, ...before,
      Element('p', 'repair-status',
        'Its index is lost or does not fit the movie: a repaired copy can be made.'),
      Button('Repair', () => this.Repair(), 'repair-start'));
  }

  Repair() {
    for (const name of ['fps', 'soundRate']) {
      const input = this.repairing.querySelector(`input[name=${name}]`);
      if (input) {
        this.typed[name] = input.value;
      }
    }
    const number = (text) => (text === '' ? 0 : Number(text));
    let job = null;
    ReplaceKeepingFocus(this.repairing, Element('p', 'repair-status', 'Repairing…'),
      Button('Cancel', () => this.actions.cancelRepair(job), 'cancel'));
    job = this.actions.repair(number(this.typed.fps), number(this.typed.soundRate));
  }

  RepairStatus(text) {
    this.repairing.querySelector('.repair-status').textContent = text;
  }

  // Another job runs first.
  OnRepairWaiting(name) {
    this.RepairStatus(`Waiting for ${name} to finish…`);
  }

  OnRepairStart() {
    this.RepairStatus('Repairing…');
  }

  OnRepairing({ percent }) {
    this.RepairStatus(`Repairing: ${percent} %`);
  }

  OnRepairCancelled() {
    this.OfferRepair(Element('p', 'repair-status', 'The repair was cancelled.'));
  }

  OnRepairLost(why) {
    this.OfferRepair(Element('p', 'repair-status message',
      `The repair stopped: the page's engine failed${why ? ` (${why})` : ''}. Try again.`));
  }

  RepairNotes(notes) {
    const list = Element('ul', 'notes');
    for (const note of notes) {
      list.append(Element('li', '', PageWords(note)));
    }
    return list;
  }

  OnRepaired(repaired) {
    const save = () => Save(
      BlobOfPieces([this.file], repaired.movieMade, repaired.moviePieces, 'video/quicktime'),
      repaired.name);
    const rates = `${repaired.framesText}, ${repaired.fpsText} frames a second, ` +
      `sound ${repaired.soundRate} Hz`;
    ReplaceKeepingFocus(this.repairing,
      Element('p', 'repair-status', `Repaired: ${repaired.name} (${rates})`),
      this.RepairNotes(repaired.notes), Button(`Save ${repaired.name}`, save, 'save-repaired'));
    if (this.wavRate && this.wavRate.value === '') {
      this.wavRate.value = repaired.soundRate;
    }
  }

  OnUnrepaired({ notes, text, needsRates }) {
    const children = [Element('p', 'repair-status message', RepairProblemWords(text)),
      this.RepairNotes(notes)];
    if (needsRates) {
      const rates = Element('div', 'rates');
      const fps = NumberField('Frames a second ', 'fps', 1000);
      const soundRate = NumberField('Sound rate (Hz) ', 'soundRate', 65535);
      fps.querySelector('input').value = this.typed.fps;
      soundRate.querySelector('input').value = this.typed.soundRate;
      rates.append(fps, soundRate, Button('Repair with these rates', () => this.Repair()));
      children.push(Element('p', 'hint', 'The rates are those of a healthy movie from the same ' +
        'camera and mode, as its card shows them: how many frames it shows a second, and how ' +
        'many sound samples it plays a second (Hz).'), rates);
    }
    ReplaceKeepingFocus(this.repairing, ...children);
  }

  // The walk is over without a movie to show: text says why; state is the
  // card's class from now on.
  OnProblem(text, state = 'refused') {
    this.element.classList.replace('walking', state);
    this.bar.remove();
    ReplaceKeepingFocus(this.buttons);
    this.status.textContent = text;
    this.status.classList.add('message');
  }

  // The walk's job is over: a card the engine left unsettled says so.
  OnWalkEnded() {
    if (this.element.classList.contains('walking')) {
      this.OnProblem(`${this.path}: the engine said nothing of this movie.`, 'failed');
    }
  }

  OnCancelled() {
    this.OnProblem('Cancelled: the movie was not read to its end.', 'cancelled');
    this.status.classList.remove('message');
  }

  // The page's worker died while this card waited or was read.
  OnWorkerLost(why) {
    this.OnProblem(`The page's engine failed before this movie was read` +
      `${why ? ` (${why})` : ''}: choose the movie again to read it.`, 'failed');
  }
}
