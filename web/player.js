// The movie played: its frames drawn on a canvas at the movie's own frame
// rate, its sound (the WAV file's Blob) through an <audio>, which is the
// clock whenever there is sound. Play and Pause on one button, which keeps
// the focus, and a position slider that steps one frame at a time.
//
// Paused, the player holds a frame, not a time: a browser keeps the sound's
// time to its own precision (2.9333 s for frame 44 at 15 a second, below
// 44 / 15), so a seek goes to the middle of the frame, half a frame from
// either neighbour, and the frame shown is the one asked for.
export class Player {
  constructor(pictures, done, pictureBlob, wav, movieName) {
    this.pictures = pictures;
    this.fps = done.fps;
    this.pictureBlob = pictureBlob;
    this.movieName = movieName;
    this.duration = pictures.length / this.fps;
    this.element = document.createElement('div');
    this.element.className = 'player';
    this.canvas = document.createElement('canvas');
    this.canvas.width = done.width || 320;
    this.canvas.height = done.height || 240;
    this.canvas.setAttribute('role', 'img');
    this.canvas.setAttribute('aria-label', `${movieName}: frame 1 of ${pictures.length}`);
    this.button = document.createElement('button');
    this.button.type = 'button';
    this.button.className = 'play-pause';
    this.button.addEventListener('click', () => (this.playing ? this.Pause() : this.Play()));
    this.slider = document.createElement('input');
    this.slider.type = 'range';
    this.slider.min = 0;
    this.slider.max = pictures.length - 1;
    this.slider.step = 1;
    this.slider.value = 0;
    this.slider.setAttribute('aria-label', `Frame of ${movieName}`);
    this.slider.addEventListener('input', () => this.Seek(Number(this.slider.value)));
    this.time = document.createElement('span');
    const controls = document.createElement('div');
    controls.className = 'controls';
    controls.append(this.button, this.slider, this.time);
    this.element.append(this.canvas, controls);
    if (wav) {
      this.audio = new Audio(URL.createObjectURL(wav));
      this.audio.preload = 'auto';
      this.audio.addEventListener('ended', () => this.Pause());
    }
    this.playing = false;
    this.frame = 0; // the frame held while paused
    this.startedAt = 0; // performance.now() at the movie's start, playing without sound
    this.shown = -1; // the frame on the canvas
    this.drawing = false;
    this.Clock();
    this.Show();
  }

  // Tells whether the sound keeps the time (the tests read it).
  Clock() {
    this.element.dataset.clock = this.audio ? 'sound' : 'frames';
  }

  // The frame at seconds from the start.
  FrameAt(seconds) {
    return Math.max(0, Math.min(Math.floor(seconds * this.fps), this.pictures.length - 1));
  }

  // Seconds from the start, playing.
  Now() {
    return this.audio ? this.audio.currentTime : (performance.now() - this.startedAt) / 1000;
  }

  Play() {
    if (this.frame >= this.pictures.length - 1) {
      this.Seek(0);
    }
    this.playing = true;
    if (this.audio) {
      // Where the browser will not play the sound, the frames go on alone
      // (a play cut short by Pause is no such refusal).
      this.audio.play().catch((error) => {
        if (error.name === 'AbortError' || !this.audio) {
          return;
        }
        this.audio = null;
        this.Clock();
        this.startedAt = performance.now() - this.frame / this.fps * 1000;
      });
    } else {
      this.startedAt = performance.now() - this.frame / this.fps * 1000;
    }
    this.Tick();
  }

  Pause() {
    if (this.playing) {
      this.frame = this.FrameAt(this.Now());
    }
    this.playing = false;
    this.audio?.pause();
    this.Show();
  }

  // Goes to frame, playing or not.
  Seek(frame) {
    this.frame = frame;
    const middle = (frame + 0.5) / this.fps;
    if (this.audio) {
      this.audio.currentTime = middle;
    } else {
      this.startedAt = performance.now() - middle * 1000;
    }
    this.Show();
  }

  Tick() {
    if (!this.playing) {
      return;
    }
    if (!this.audio && this.Now() >= this.duration) {
      this.frame = this.pictures.length - 1;
      this.Pause();
      return;
    }
    this.Show();
    requestAnimationFrame(() => this.Tick());
  }

  // Brings the canvas, the slider and the time to the frame in hand. One
  // frame is decoded at a time; a frame the clock has passed meanwhile is
  // skipped.
  Show() {
    const frame = this.playing ? this.FrameAt(this.Now()) : this.frame;
    this.button.textContent = this.playing ? 'Pause' : 'Play';
    this.slider.value = frame;
    this.time.textContent = `${(frame / this.fps).toFixed(1)} s of ${this.duration.toFixed(1)} s`;
    if (frame === this.shown || this.drawing) {
      return;
    }
    this.drawing = true;
    createImageBitmap(this.pictureBlob(this.pictures[frame]))
      .then((bitmap) => {
        this.canvas.getContext('2d').drawImage(bitmap, 0, 0, this.canvas.width, this.canvas.height);
        bitmap.close();
      })
      .catch(() => {}) // a damaged frame: the last good one stays
      .finally(() => {
        this.shown = frame;
        this.canvas.dataset.frame = frame;
        this.canvas.setAttribute('aria-label',
          `${this.movieName}: frame ${frame + 1} of ${this.pictures.length}`);
        this.drawing = false;
        if (!this.playing) {
          this.Show(); // a seek may have come meanwhile
        }
      });
  }
}
