// Save as MP4 on a movie's card, the page's side: asks where to save (the
// File System Access picker where the browser has one, else the ordinary
// download), hands the movie to the worker (mp4-worker.js), shows its
// progress with a Cancel, and says in plain words what the browser could not
// do. The encoding and the file are the worker's and the engine's.
import { Save } from './save.js';

let post = null; // sends a message to the worker
const offers = new Map(); // job number → Mp4Offer
let nextJob = 0;

// The handlers of the worker's MP4 messages, for the page's table of them;
// toWorker(message, transfer) posts to the worker.
export function Mp4Handlers(toWorker) {
  post = toWorker;
  const to = (method) => (message) => offers.get(message.job)?.[method](message);
  return {
    mp4Started: to('OnStarted'),
    mp4Progress: to('OnProgress'),
    mp4Done: to('OnDone'),
    mp4Failed: to('OnFailed'),
    mp4Cancelled: to('OnCancelled'),
  };
}

function Element(tag, className, text) {
  const element = document.createElement(tag);
  element.className = className;
  if (text !== undefined) {
    element.textContent = text;
  }
  return element;
}

function Button(text, className, onClick) {
  const button = Element('button', className, text);
  button.type = 'button';
  button.addEventListener('click', onClick);
  return button;
}

function Size(bytes) {
  return bytes < 1e6 ? `${Math.ceil(bytes / 1e3)} kB` : `${(bytes / 1e6).toFixed(1)} MB`;
}

// The MP4 part of a card whose movie was walked (done: the worker's done
// message; pictures: {start, end} per frame).
export class Mp4Offer {
  constructor(file, done, pictures) {
    this.file = file;
    this.done = done;
    this.pictures = pictures;
    this.name = done.mp4Name;
    this.element = Element('div', 'mp4');
    this.status = Element('p', 'mp4-status');
    this.bar = Element('progress', 'mp4-progress');
    this.bar.max = 100;
    this.button = Button(`Save as MP4 (${this.name})`, 'save-mp4', () => this.Start());
    this.cancel = Button('Cancel', 'cancel-mp4', () => post({ type: 'mp4Cancel', job: this.job }));
    if (!done.frameTimeScale || !done.width) {
      this.status.textContent = done.repairable ?
        'An MP4 needs the movie\'s frame rate, which went with its index: repair the movie, ' +
          'then choose the repaired one to make its MP4.' :
        'An MP4 cannot be made of this movie: its frame rate or frame size is not known.';
      this.element.append(this.status);
      return;
    }
    this.element.append(this.button);
  }

  async Start() {
    this.handle = null;
    if (window.showSaveFilePicker) {
      try {
        this.handle = await window.showSaveFilePicker({
          suggestedName: this.name,
          types: [{ description: 'MP4 movie', accept: { 'video/mp4': ['.mp4'] } }],
        });
      } catch (error) {
        if (error.name === 'AbortError') {
          return; // the user closed the picker
        }
        // No picker here after all: the ordinary download.
      }
    }
    this.job = nextJob++;
    offers.set(this.job, this);
    this.bar.value = 0;
    this.status.classList.remove('message');
    this.status.textContent = `Making ${this.name}…`;
    this.element.replaceChildren(this.status, this.bar, this.cancel);
    const pictures = new Float64Array(this.pictures.length * 2);
    this.pictures.forEach(({ start, end }, i) => pictures.set([start, end], 2 * i));
    // The camera's sound: the slices of the movie in the sound file.
    const slices = [];
    for (let i = 0; i < this.done.soundPieces.length; i += 3) {
      if (this.done.soundPieces[i]) {
        slices.push(this.done.soundPieces[i + 1], this.done.soundPieces[i + 2]);
      }
    }
    const sound = Float64Array.from(slices);
    const { width, height, frameTimeScale, frameDuration, soundRate } = this.done;
    post({
      type: 'mp4', job: this.job, file: this.file, pictures, sound, soundRate, width, height,
      frameTimeScale, frameDuration, handle: this.handle,
    }, [pictures.buffer, sound.buffer]);
  }

  OnStarted({ video, sound, noSound }) {
    this.what = sound ? `H.264 video with ${sound} sound` :
      `H.264 video without sound: ${noSound}`;
    this.status.textContent = `Making ${this.name} (${this.what})…`;
  }

  OnProgress({ percent }) {
    this.bar.value = percent;
    this.status.textContent = `Making ${this.name} (${this.what}): ${percent} %`;
  }

  OnDone({ size, blob }) {
    offers.delete(this.job);
    if (blob) {
      Save(blob, this.name);
    }
    this.Finished(`Saved ${this.name}, ${Size(size)}: ${this.what}. It plays in ` +
      'browsers and on phones and computers.');
  }

  OnFailed({ text }) {
    offers.delete(this.job);
    this.handle?.remove?.().catch(() => {});
    this.Finished(text, true);
  }

  OnCancelled() {
    offers.delete(this.job);
    this.handle?.remove?.().catch(() => {});
    this.Finished('Cancelled: no MP4 was saved.');
  }

  Finished(text, problem = false) {
    this.status.textContent = text;
    this.status.classList.toggle('message', problem);
    this.element.replaceChildren(this.button, this.status);
  }
}
