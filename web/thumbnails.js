// A movie's frames as a grid of thumbnails: one tab stop, the arrow keys,
// Home and End move inside it (a roving tabindex), and a thumbnail opens its
// frame large, with its own Save button.
import { Save } from './save.js';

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

// While the walk runs, the grid shows a batch of thumbnails at a time, the
// next once its end comes near the view (or the keys go past it): a button
// costs the page's thread about 0.15 ms, and the thousands of a long
// movie's walk took a core's share from the engine's worker. Once the walk
// is done the rest follow, a batch a task, so that the grid takes its whole
// height and the cards below it stay where they are.
const kBatch = 240;
const grids = new WeakMap(); // a grid's end → its Thumbnails
const nearEnd = new IntersectionObserver(
  (entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting) {
        grids.get(entry.target).ShowMore();
      }
    }
  },
  { rootMargin: '600px' },
);

export class Thumbnails {
  // pictureBlob(picture) is the JPEG of a picture ({start, end, name}).
  constructor(movieName, pictureBlob) {
    this.movieName = movieName;
    this.pictureBlob = pictureBlob;
    this.pictures = [];
    this.buttons = []; // those shown, the first pictures' own
    this.wanted = kBatch; // how many are to be shown once listed
    this.grid = document.createElement('div');
    this.grid.className = 'thumbnails';
    this.grid.setAttribute('role', 'group');
    this.grid.setAttribute('aria-label',
      `Frames of ${movieName}: the arrow keys move between them, Enter opens one`);
    this.grid.addEventListener('keydown', (event) => this.OnKey(event));
    this.end = document.createElement('div');
    this.end.className = 'thumbnails-end';
    grids.set(this.end, this);
    this.element = document.createElement('div');
    this.element.append(this.grid, this.end);
  }

  // Appends pictures, the first of them number first.
  Add(first, pictures) {
    pictures.forEach((picture, i) => {
      this.pictures[first + i] = picture;
    });
    this.Fill();
  }

  // The next batch, once the grid's end is near the view.
  ShowMore() {
    this.wanted = this.buttons.length + kBatch;
    this.Fill();
  }

  // Lists every thumbnail, a batch a task (the pictures are all known).
  ListAll() {
    setTimeout(() => {
      if (this.buttons.length < this.pictures.length) {
        this.ShowMore();
        this.ListAll();
      }
    }, 0);
  }

  // Shows the thumbnails up to number.
  ShowUpTo(number) {
    this.wanted = Math.max(this.wanted, number + 1);
    this.Fill();
  }

  // Shows the listed thumbnails up to the number wanted; while more are
  // listed, the grid's end is watched (again: its observer tells only a
  // change, and the end may still be near after the batch).
  Fill() {
    const fragment = document.createDocumentFragment();
    const shown = this.buttons.length;
    const count = Math.min(this.wanted, this.pictures.length);
    for (let number = shown; number < count && this.pictures[number]; ++number) {
      const button = this.Thumbnail(this.pictures[number], number);
      this.buttons.push(button);
      fragment.append(button);
    }
    if (this.buttons.length > shown) {
      this.grid.append(fragment);
    }
    nearEnd.unobserve(this.end);
    if (this.buttons.length < this.pictures.length) {
      nearEnd.observe(this.end);
    }
  }

  Thumbnail(picture, number) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'thumbnail';
    button.tabIndex = number === 0 ? 0 : -1;
    button.addEventListener('click', () => {
      this.MoveTo(button);
      ShowFrame(this.movieName, picture, number, this.pictures.length,
        () => this.pictureBlob(picture), button);
    });
    const image = document.createElement('img');
    image.alt = picture.name;
    image.decoding = 'async';
    sources.set(image, () => this.pictureBlob(picture));
    nearView.observe(image);
    button.append(image);
    return button;
  }

  // The thumbnail that holds the tab stop becomes button.
  MoveTo(button) {
    for (const held of this.grid.querySelectorAll('.thumbnail[tabindex="0"]')) {
      held.tabIndex = -1;
    }
    button.tabIndex = 0;
  }

  OnKey(event) {
    const from = event.target.closest('.thumbnail');
    if (!from || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    const at = this.buttons.indexOf(from);
    const last = this.pictures.length - 1;
    const columns = this.Columns();
    const to = {
      ArrowRight: at + 1,
      ArrowLeft: at - 1,
      ArrowDown: at + columns,
      ArrowUp: at - columns,
      Home: 0,
      End: last,
    }[event.key];
    if (to === undefined) {
      return;
    }
    event.preventDefault();
    this.ShowUpTo(Math.min(last, to));
    const button = this.buttons[Math.max(0, Math.min(this.buttons.length - 1, to))];
    this.MoveTo(button);
    button.focus();
  }

  // The thumbnails in one row, as laid out now.
  Columns() {
    const all = this.buttons;
    let columns = 1;
    while (columns < all.length && all[columns].offsetTop === all[0].offsetTop) {
      ++columns;
    }
    return columns;
  }
}

// One dialog for the whole page: the frame large, its name, Save and Close.
let viewer = null;

function Viewer() {
  if (viewer) {
    return viewer;
  }
  const dialog = document.createElement('dialog');
  dialog.className = 'frame-view';
  dialog.setAttribute('aria-labelledby', 'frame-view-title');
  const title = document.createElement('h2');
  title.id = 'frame-view-title';
  const image = document.createElement('img');
  const save = document.createElement('button');
  save.type = 'button';
  save.className = 'save-frame';
  const close = document.createElement('button');
  close.type = 'button';
  close.textContent = 'Close';
  close.addEventListener('click', () => dialog.close());
  const actions = document.createElement('div');
  actions.className = 'actions';
  actions.append(save, close);
  dialog.append(title, image, actions);
  document.body.append(dialog);
  viewer = { dialog, title, image, save, returnTo: null };
  save.addEventListener('click', () => viewer.onSave());
  dialog.addEventListener('close', () => {
    URL.revokeObjectURL(image.src);
    image.removeAttribute('src');
    viewer.returnTo?.focus();
  });
  return viewer;
}

// Opens frame number (of count) of movieName large; focus goes back to
// returnTo when it closes.
function ShowFrame(movieName, picture, number, count, blob, returnTo) {
  const view = Viewer();
  if (view.dialog.open) {
    view.dialog.close();
  }
  view.title.textContent = `${movieName}: frame ${number + 1} of ${count} (${picture.name})`;
  view.image.alt = `Frame ${number + 1} of ${movieName}`;
  view.image.src = URL.createObjectURL(blob());
  view.save.textContent = `Save ${picture.name}`;
  view.onSave = () => Save(blob(), picture.name);
  view.returnTo = returnTo;
  view.dialog.showModal();
  view.save.focus();
}
