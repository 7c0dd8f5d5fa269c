// A folder's take: one card above its movies' cards, which follows their
// walks and then offers every movie's pictures and sound in one ZIP, in the
// folders they lie in, as korvex-cli lays out a whole card. The engine lays
// the ZIP out (take-zip.js, a job of the queue like a walk) from what each
// movie's walk told; the movies are read again only as the ZIP is saved.
import { DownloadAll, Element, SizeText } from './card.js';
import { PiecesSize } from './save.js';

function Plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

export class TakeCard {
  // folder: the name of the folder chosen; jobs: {add(job)}, the page's
  // queue of jobs for the worker (jobs.js).
  constructor(folder, jobs) {
    this.folder = folder;
    this.jobs = jobs;
    this.movies = []; // {path, folder, card}, in the order listed
    this.listed = false;
    this.settled = 0;
    this.element = Element('article', 'take');
    this.element.dataset.folder = folder;
    this.status = Element('p', 'status', `Looking for the movies in ${folder}…`);
    this.actions = Element('div', 'actions');
    this.element.append(Element('h2', '', `${folder}: all its movies`), this.status,
      this.actions);
  }

  // A movie listed ({path, folder}: the worker's "movie" message) and its
  // card (card.js).
  Add({ path, folder }, card) {
    this.movies.push({ path, folder, card });
    this.Next();
  }

  // A movie's walk is over, however it ended.
  Settled() {
    ++this.settled;
    this.Next();
  }

  // Every movie of the folder is listed.
  Listed() {
    this.listed = true;
    if (this.movies.length === 0) {
      this.element.remove(); // a folder without movies: its problem card says so
      return;
    }
    this.Next();
  }

  Next() {
    const count = this.movies.length;
    if (!this.listed || this.settled < count) {
      this.status.textContent = `Reading the movies in ${this.folder}: ` +
        `${this.settled} of ${Plural(count, 'movie', 'movies')} read…`;
      return;
    }
    const walked = this.movies.filter(({ card }) => card.done);
    if (walked.length === 0) {
      this.Problem(`No movie in ${this.folder} was read whole: there is nothing to save ` +
        'in one ZIP.');
      return;
    }
    this.status.textContent = `Putting the movies in ${this.folder} in one ZIP…`;
    const movies = walked.map(({ path, folder, card }) => ({
      path,
      folder,
      modified: card.file.lastModified,
      pictures: Float64Array.from(card.pictures.flatMap(({ start, end }, i) =>
        [start, end, card.done.crcs[i]])),
      soundMade: card.done.soundMade,
      soundPieces: card.done.soundPieces,
      soundName: card.done.soundName,
      soundCrc: card.done.soundCrc,
      zipName: card.done.zipName,
    }));
    this.jobs.add({
      message: { type: 'zipTake', name: this.folder, movies },
      name: `the ZIP of ${this.folder}`,
      first: true, // a moment's work: not behind the walks of a later choice
      on: { takeZip: (message) => this.Offer(message, walked) },
      onLost: (why) => this.Problem(`The page's engine failed before it had put the movies ` +
        `in ${this.folder} in one ZIP${why ? ` (${why})` : ''}: choose the folder again.`),
    });
  }

  Offer({ name, zipMade, zipPieces }, walked) {
    this.element.classList.add('done');
    const frames = walked.reduce((sum, { card }) => sum + card.done.frames, 0);
    const left = this.movies.filter(({ card }) => !card.done).map(({ path }) => path);
    const size = PiecesSize(zipPieces);
    this.status.textContent = `${Plural(walked.length, 'movie', 'movies')}, ` +
      `${Plural(frames, 'frame', 'frames')} and their sound, in one ZIP of ${SizeText(size)}, ` +
      `in the folders they lie in within ${this.folder}.` +
      (left.length === 0 ? '' : left.length === 1 ?
        ` Not in it, as it was not read (see its card): ${left[0]}.` :
        ` Not in it, as they were not read (see their cards): ${left.join(', ')}.`);
    this.actions.replaceChildren(DownloadAll(name, size, walked.map(({ card }) => card.file),
      zipMade, zipPieces));
  }

  Problem(text) {
    this.status.textContent = text;
    this.status.classList.add('message');
  }
}
