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

export class Thumbnails {
  // pictureBlob(picture) is the JPEG of a picture ({start, end, name}).
  constructor(movieName, pictureBlob) {
    this.movieName = movieName;
    this.pictureBlob = pictureBlob;
    this.pictures = [];
    this.element = document.createElement('div');
    this.element.className = 'thumbnails';
    this.element.setAttribute('role', 'group');
    this.element.setAttribute('aria-label',
      `Frames of ${movieName}: the arrow keys move between them, Enter opens one`);
    this.element.addEventListener('keydown', (event) => this.OnKey(event));
  }

  // Appends pictures, the first of them number first.
  Add(first, pictures) {
    const fragment = document.createDocumentFragment();
    pictures.forEach((picture, i) => {
      this.pictures[first + i] = picture;
      fragment.append(this.Thumbnail(picture, first + i));
    });
    this.element.append(fragment);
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
    for (const held of this.element.querySelectorAll('.thumbnail[tabindex="0"]')) {
      held.tabIndex = -1;
    }
    button.tabIndex = 0;
  }

  OnKey(event) {
    const from = event.target.closest('.thumbnail');
    if (!from || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    const all = this.element.children;
    const at = Array.prototype.indexOf.call(all, from);
    const columns = this.Columns();
    const to = {
      ArrowRight: at + 1,
      ArrowLeft: at - 1,
      ArrowDown: at + columns,
      ArrowUp: at - columns,
      Home: 0,
      End: all.length - 1,
    }[event.key];
    if (to === undefined) {
      return;
    }
    event.preventDefault();
    const button = all[Math.max(0, Math.min(all.length - 1, to))];
    this.MoveTo(button);
    button.focus();
  }

  // The thumbnails in one row, as laid out now.
  Columns() {
    const all = this.element.children;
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
