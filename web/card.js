// A movie's card: its progress while the worker walks it, then what was
// found (count, frame size, rates), the thumbnails, the player, the
// downloads and, when the engine finds the index lost or wrong, the repair;
// or korvex-cli's words when the movie was refused or failed.
import { Player } from './player.js';
import { PiecesSize, PiecesStream } from './pieces.js';
import { BlobOfPieces, Save } from './save.js';
import { SaveStream } from './savestream.js';

function Element(tag, className, text) {
  const element = document.createElement(tag);
  if (className) {
    element.className = className;
  }
  if (text !== undefined) {
    element.textContent = text;
  }
  return element;
}

function Button(text, onClick) {
  const button = Element('button', '', text);
  button.type = 'button';
  button.addEventListener('click', onClick);
  return button;
}

// A file's size as people read it: "306 MB", "2.4 MB", "87 KB".
function SizeText(bytes) {
  if (bytes < 1e6) {
    return `${Math.max(1, Math.round(bytes / 1e3))} KB`;
  }
  return `${(bytes / 1e6).toFixed(bytes < 10e6 ? 1 : 0)} MB`;
}

// A card for a chosen item that stands for no movie.
export function ProblemCard(text) {
  const card = Element('article', 'card problem');
  card.append(Element('p', 'message', text));
  return card;
}

// Thumbnails get their picture when they come near the view, and keep it;
// the slice is made only then, since each one costs the browser a Blob of
// its own (a long movie lists thousands).
const sources = new WeakMap(); // image → a function that makes its Blob
const nearView = new IntersectionObserver(
  (entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting) {
        nearView.unobserve(entry.target);
        entry.target.src = URL.createObjectURL(sources.get(entry.target)());
      }
    }
  },
  { rootMargin: '300px' },
);

// A field for a rate the user may type when the repair finds none.
function RateField(label, name) {
  const field = Element('label', 'rate', label);
  const input = Element('input');
  input.type = 'number';
  input.name = name;
  input.min = '1';
  input.step = '1';
  field.append(input);
  return field;
}

export class MovieCard {
  // repair(fps, soundRate) asks the worker to repair the movie (0: a rate
  // not typed).
  constructor({ movie, path, file }, repair) {
    this.file = file;
    this.repair = repair;
    this.pictures = []; // {start, end, name} per frame
    this.element = Element('article', 'card walking');
    this.element.dataset.movie = movie;
    this.status = Element('p', 'status', 'Waiting…');
    this.bar = Element('progress');
    this.bar.max = 100;
    this.bar.value = 0;
    this.facts = Element('p', 'facts');
    // Download all, the sound, the player, the repair.
    this.actions = Element('div', 'actions');
    this.notes = Element('ul', 'notes');
    this.stage = Element('div', 'stage');
    this.grid = Element('div', 'thumbnails');
    this.repairing = Element('section', 'repair');
    this.element.append(Element('h2', '', path), this.status, this.bar, this.facts,
      this.actions, this.notes, this.repairing, this.stage, this.grid);
  }

  OnProgress({ percent, framesText, first, pictures, names }) {
    this.status.textContent = `Reading: ${percent} %, ${framesText}`;
    this.bar.value = percent;
    const fragment = document.createDocumentFragment();
    for (let i = 0; i < names.length; ++i) {
      const picture = { start: pictures[2 * i], end: pictures[2 * i + 1], name: names[i] };
      this.pictures[first + i] = picture;
      fragment.append(this.Thumbnail(picture));
    }
    this.grid.append(fragment);
  }

  Thumbnail(picture) {
    const button = Button('', () => Save(this.PictureBlob(picture), picture.name));
    button.className = 'thumbnail';
    button.title = `Save ${picture.name}`;
    const image = Element('img');
    image.alt = picture.name;
    image.decoding = 'async';
    sources.set(image, () => this.PictureBlob(picture));
    nearView.observe(image);
    button.append(image);
    return button;
  }

  PictureBlob({ start, end }) {
    return this.file.slice(start, end, 'image/jpeg');
  }

  OnDone(done) {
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
    facts.push(done.soundRate > 0 ? `sound ${done.soundRate} Hz, 8-bit mono` : 'sound raw');
    this.facts.textContent = facts.join(' · ');
    for (const note of done.notes) {
      this.notes.append(Element('li', '', note));
    }

    const sound = () =>
      BlobOfPieces(this.file, done.soundMade, done.soundPieces,
        done.soundRate > 0 ? 'audio/wav' : 'application/octet-stream');
    const zipSize = PiecesSize(done.zipPieces);
    const downloadAll = Button(`Download all (${done.zipName}, ${SizeText(zipSize)})`,
      () => this.SaveAll(downloadAll, done, zipSize));
    downloadAll.className = 'download-all';
    this.actions.append(downloadAll,
      Button(`Sound (${done.soundName})`, () => Save(sound(), done.soundName)));
    if (done.frames > 0 && done.fps > 0) {
      this.actions.append(Button('Play', (event) => {
        event.target.remove();
        const player = new Player(this.pictures, done, (picture) => this.PictureBlob(picture),
          done.soundRate > 0 ? sound() : null);
        this.stage.append(player.element);
        player.Play();
      }));
    }
    if (done.repairable) {
      this.OfferRepair();
    }
  }

  // Download all: the ZIP streamed to the disk, its progress beside the
  // button, which waits meanwhile.
  async SaveAll(button, done, size) {
    const bar = Element('progress', 'saving');
    bar.max = size;
    bar.value = 0;
    button.disabled = true;
    button.after(bar);
    try {
      const stream = PiecesStream(this.file, done.zipMade, done.zipPieces);
      await SaveStream(done.zipName, 'application/zip', size, stream, (bytes) => {
        bar.value = bytes;
      });
    } finally {
      bar.remove();
      button.disabled = false;
    }
  }

  // The repair: a button, then the engine's words, the fields for the rates
  // when it found none, and the repaired movie to save.
  OfferRepair() {
    this.repairing.replaceChildren(
      Element('p', 'repair-status',
        'Its index is lost or does not fit the movie: a repaired copy can be made.'),
      Button('Repair', () => this.Repair()));
  }

  Repair() {
    const typed = (name) => {
      const input = this.repairing.querySelector(`input[name=${name}]`);
      return input && input.value !== '' ? Number(input.value) : 0;
    };
    const [fps, soundRate] = [typed('fps'), typed('soundRate')];
    this.repairing.replaceChildren(Element('p', 'repair-status', 'Repairing…'));
    this.repair(fps, soundRate);
  }

  OnRepairing({ percent }) {
    this.repairing.querySelector('.repair-status').textContent = `Repairing: ${percent} %`;
  }

  RepairNotes(notes) {
    const list = Element('ul', 'notes');
    for (const note of notes) {
      list.append(Element('li', '', note));
    }
    return list;
  }

  OnRepaired(repaired) {
    const save = () => Save(
      BlobOfPieces(this.file, repaired.movieMade, repaired.moviePieces, 'video/quicktime'),
      repaired.name);
    const rates = `${repaired.framesText}, ${repaired.fpsText} frames a second, ` +
      `sound ${repaired.soundRate} Hz`;
    const button = Button(`Save ${repaired.name}`, save);
    button.className = 'save-repaired';
    this.repairing.replaceChildren(
      Element('p', 'repair-status', `Repaired: ${repaired.name} (${rates})`),
      this.RepairNotes(repaired.notes), button);
  }

  OnUnrepaired({ notes, text, needsRates }) {
    this.repairing.replaceChildren(
      Element('p', 'repair-status message', text), this.RepairNotes(notes));
    if (needsRates) {
      const rates = Element('div', 'rates');
      rates.append(RateField('Frames a second ', 'fps'),
        RateField('Sound rate (Hz) ', 'soundRate'),
        Button('Repair with these rates', () => this.Repair()));
      this.repairing.append(rates);
    }
  }

  OnProblem(text) {
    this.element.classList.replace('walking', 'refused');
    this.bar.remove();
    this.status.textContent = text;
    this.status.classList.add('message');
  }

  OnWorkerLost(text) {
    if (this.element.classList.contains('walking')) {
      this.OnProblem(text || 'The page could not go on reading this movie.');
    }
  }
}
