// The movie played: its frames drawn on a canvas at the movie's own frame
// rate, its sound (the WAV file's Blob) through an <audio>, which is the
// clock whenever there is sound. Play, pause and a position slider.
export class Player {
  constructor(pictures, done, pictureBlob, wav) {
    this.pictures = pictures;
    this.fps = done.fps;
    this.pictureBlob = pictureBlob;
    this.duration = pictures.length / this.fps;
    this.element = document.createElement('div');
    this.element.className = 'player';
    this.canvas = document.createElement('canvas');
    this.canvas.width = done.width || 320;
    this.canvas.height = done.height || 240;
    this.button = document.createElement('button');
    this.button.type = 'button';
    this.button.addEventListener('click', () => (this.playing ? this.Pause() : this.Play()));
    this.slider = document.createElement('input');
    this.slider.type = 'range';
    this.slider.min = 0;
    this.slider.max = pictures.length - 1;
    this.slider.value = 0;
    this.slider.setAttribute('aria-label', 'Position');
    this.slider.addEventListener('input', () => this.Seek(Number(this.slider.value) / this.fps));
    this.time = document.createElement('span');
    const controls = document.createElement('div');
    controls.className = 'controls';
    controls.append(this.button, this.slider, this.time);
    this.element.append(this.canvas, controls);
    if (wav) {
      this.audio = new Audio(URL.createObjectURL(wav));
      this.audio.addEventListener('ended', () => this.Pause());
    }
    this.playing = false;
    this.position = 0; // seconds, when there is no sound to keep time
    this.shown = -1; // the frame on the canvas
    this.drawing = false;
    this.Show();
  }

  // Seconds from the start.
  Now() {
    if (this.audio) {
      return this.audio.currentTime;
    }
    return this.playing ? (performance.now() - this.startedAt) / 1000 : this.position;
  }

  Play() {
    if (this.Now() >= this.duration) {
      this.Seek(0);
    }
    this.playing = true;
    if (this.audio) {
      // Where the browser will not play the sound, the frames go on alone.
      this.audio.play().catch(() => {
        this.audio = null;
        this.startedAt = performance.now() - this.position * 1000;
      });
    } else {
      this.startedAt = performance.now() - this.position * 1000;
    }
    this.Tick();
  }

  Pause() {
    this.position = Math.min(this.Now(), this.duration);
    this.playing = false;
    this.audio?.pause();
    this.Show();
  }

  Seek(seconds) {
    this.position = seconds;
    if (this.audio) {
      this.audio.currentTime = seconds;
    } else {
      this.startedAt = performance.now() - seconds * 1000;
    }
    this.Show();
  }

  Tick() {
    if (!this.playing) {
      return;
    }
    if (!this.audio && this.Now() >= this.duration) {
      this.Pause();
      return;
    }
    this.Show();
    requestAnimationFrame(() => this.Tick());
  }

  // Brings the canvas, the slider and the time to the clock. One frame is
  // decoded at a time; a frame the clock has passed meanwhile is skipped.
  Show() {
    const frame = Math.min(Math.floor(this.Now() * this.fps), this.pictures.length - 1);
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
        this.shown = frame;
      })
      .catch(() => {
        this.shown = frame; // a damaged frame: the last good one stays
      })
      .finally(() => {
        this.drawing = false;
        if (!this.playing) {
          this.Show(); // a seek may have come meanwhile
        }
      });
  }
}
