// The engine speaks as korvex-cli does, of options to give and of movies
// lying beside one another; the page says the same in its own terms: rates
// typed into its fields, movies chosen together.

// A line of the engine's notes or problems, in the page's words.
export function PageWords(text) {
  return text
    .replace(/--fps gives/g, 'the frame rate typed gives')
    .replace(/--rate gives/g, 'the sound rate typed gives')
    .replace(/ beside it\b/g, ', chosen with it')
    .replace(/; nothing was written\./, '; no repaired copy can be made.');
}

// Why a repair found no rates, and what the user can do on the page: choose
// a healthy movie with this one, or type the rates.
export function RepairProblemWords(text) {
  const problem = /^(.*): no (rates|frame rate|sound rate) for the repair: /.exec(text);
  if (!problem) {
    return PageWords(text);
  }
  const [, path, missing] = problem;
  const typed = {
    rates: 'type both rates below',
    'frame rate': 'type the frames a second below',
    'sound rate': 'type the sound rate below',
  }[missing];
  const lost = missing === 'rates'
    ? 'its own description is lost or damaged, and no healthy movie of the same frame size ' +
      'was chosen with it'
    : 'neither its own description nor a healthy movie of the same frame size chosen with it ' +
      'gives one';
  return `${path}: no ${missing} for the repair: ${lost}. Choose a healthy movie from the same ` +
    `camera together with this one (in one choice, or the folder that holds both), or ${typed}.`;
}

// The reason a movie's sound has no WAV rate, from the engine's note on it;
// null for any other note.
export function RawSoundReason(note) {
  const raw = /: the sound was written raw, not as a WAV file: (.*)\.$/.exec(note);
  return raw ? raw[1] : null;
}
