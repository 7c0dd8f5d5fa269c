// Save as MP4 on a movie's card, the page's side: asks where to save (the
// File System Access picker where the browser has one, else the ordinary
// download), queues the worker's job (mp4-worker.js) as any other job of the
// page, shows its progress with a Cancel, and says in plain words what the
// browser could not do. The encoding and the file are the worker's and the
// engine's.
import { Save } from './save.js';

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
// message; pictures: {start, end} per frame); jobs: {add(job), cancel(job)},
// the page's queue of jobs for the worker (jobs.js).
export class Mp4Offer {
  constructor(file, done, pictures, jobs) {
    this.file = file;
    this.done = done;
    this.pictures = pictures;
    this.jobs = jobs;
    this.name = done.mp4Name;
    this.element = Element('div', 'mp4');
    this.status = Element('p', 'mp4-status');
    this.bar = Element('progress', 'mp4-progress');
    this.bar.max = 100;
    this.button = Button(`Save as MP4 (${this.name})`, 'save-mp4', () => this.Start());
    this.cancel = Button('Cancel', 'cancel-mp4', () => this.jobs.cancel(this.job));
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
    // WebKitGTK's encoders bring down its web process when they are the
    // first to start its media framework (GStreamer); a video element's
    // question starts it the safe way. Elsewhere the question costs nothing.
    document.createElement('video').canPlayType('video/mp4');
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
    const { width, height, frameTimeScale, frameDuration, soundRate } = this.done;
    this.job = this.jobs.add({
      message: {
        type: 'mp4', file: this.file, pictures, sound: Float64Array.from(slices), soundRate,
        width, height, frameTimeScale, frameDuration, handle: this.handle,
      },
      name: this.name,
      on: {
        mp4Started: (message) => this.OnStarted(message),
        mp4Progress: (message) => this.OnProgress(message),
        mp4Done: (message) => this.OnDone(message),
        mp4Failed: (message) => this.Unsaved(message.text, true),
      },
      onWait: (running) => {
        this.status.textContent = `Making ${this.name} once ${running} is done…`;
      },
      onCancel: () => this.Unsaved('Cancelled: no MP4 was saved.'),
      onLost: (why) => this.Unsaved('The page\'s engine failed while it made the MP4' +
        `${why ? ` (${why})` : ''}: no MP4 was saved.`, true),
    });
  }

  OnStarted({ sound, noSound }) {
    this.what = sound ? `H.264 video with ${sound} sound` :
      `H.264 video without sound: ${noSound}`;
    this.status.textContent = `Making ${this.name} (${this.what})…`;
  }

  OnProgress({ percent }) {
    this.bar.value = percent;
    this.status.textContent = `Making ${this.name} (${this.what}): ${percent} %`;
  }

  OnDone({ size, blob }) {
    if (blob) {
      Save(blob, this.name);
    }
    this.Finished(`Saved ${this.name}, ${Size(size)}: ${this.what}. It plays in ` +
      'browsers and on phones and computers.');
  }

  // Nothing was saved: the picked file, made empty by the picker, goes.
  Unsaved(text, problem = false) {
    this.handle?.remove?.().catch(() => {});
    this.Finished(text, problem);
  }

  Finished(text, problem = false) {
    this.status.textContent = text;
    this.status.classList.toggle('message', problem);
    this.element.replaceChildren(this.button, this.status);
  }
}
