// The writing systems of letters, by their Unicode Script property: which
// scripts a text's letters are written in, and which scripts a face or a
// catalogue family is known to map, so that a sample is drawn in letters the
// face has rather than in the desktop's fallback font.

// Every script with letters of its own (Common and Inherited hold none that
// decide anything). Names an engine does not know are skipped.
const unicodeScripts = (
  "Latin Greek Cyrillic Arabic Hebrew Devanagari Bengali Gurmukhi Gujarati Oriya Tamil Telugu Kannada Malayalam " +
  "Sinhala Thai Lao Khmer Myanmar Tibetan Georgian Armenian Ethiopic Hiragana Katakana Hangul Han Bopomofo " +
  "Adlam Ahom Anatolian_Hieroglyphs Avestan Balinese Bamum Bassa_Vah Batak Bhaiksuki Brahmi Buginese Buhid " +
  "Canadian_Aboriginal Carian Caucasian_Albanian Chakma Cham Cherokee Chorasmian Coptic Cuneiform Cypriot " +
  "Cypro_Minoan Deseret Dives_Akuru Dogra Duployan Egyptian_Hieroglyphs Elbasan Elymaic Glagolitic Gothic Grantha " +
  "Gunjala_Gondi Hanifi_Rohingya Hanunoo Hatran Imperial_Aramaic Inscriptional_Pahlavi Inscriptional_Parthian " +
  "Javanese Kaithi Kawi Kayah_Li Kharoshthi Khitan_Small_Script Khojki Khudawadi Lepcha Limbu Linear_A Linear_B " +
  "Lisu Lycian Lydian Mahajani Makasar Mandaic Manichaean Marchen Masaram_Gondi Medefaidrin Meetei_Mayek " +
  "Mende_Kikakui Meroitic_Cursive Meroitic_Hieroglyphs Miao Modi Mongolian Mro Multani Nabataean Nag_Mundari " +
  "Nandinagari New_Tai_Lue Newa Nko Nushu Nyiakeng_Puachue_Hmong Ogham Ol_Chiki Old_Hungarian Old_Italic " +
  "Old_North_Arabian Old_Permic Old_Persian Old_Sogdian Old_South_Arabian Old_Turkic Old_Uyghur Osage Osmanya " +
  "Pahawh_Hmong Palmyrene Pau_Cin_Hau Phags_Pa Phoenician Psalter_Pahlavi Rejang Runic Samaritan Saurashtra " +
  "Sharada Shavian Siddham SignWriting Sogdian Sora_Sompeng Soyombo Sundanese Syloti_Nagri Syriac Tagalog " +
  "Tagbanwa Tai_Le Tai_Tham Tai_Viet Takri Tangsa Tangut Thaana Tifinagh Tirhuta Toto Ugaritic Vai Vithkuqi " +
  "Wancho Warang_Citi Yezidi Yi Zanabazar_Square"
).split(" ");

let matchers: Array<[string, RegExp]> | null = null;

function scriptMatchers(): Array<[string, RegExp]> {
  if (matchers) return matchers;
  matchers = [];
  for (const name of unicodeScripts) {
    try {
      matchers.push([name, new RegExp(`^\\p{Script=${name}}$`, "u")]);
    } catch {
      // an engine whose Unicode tables predate the script
    }
  }
  return matchers;
}

const isLetter = /^\p{L}$/u;
// One answer per character met; the page meets a few thousand at most, and
// the memo starts again should text from fonts ever push it past that.
const memo = new Map<string, string | null>();
const memoLimit = 8192;

/** The Unicode script of one letter (a code point of category L); null for anything else. */
export function letterScript(ch: string): string | null {
  const known = memo.get(ch);
  if (known !== undefined) return known;
  let script: string | null = null;
  if (isLetter.test(ch)) {
    for (const [name, re] of scriptMatchers()) {
      if (re.test(ch)) {
        script = name;
        break;
      }
    }
  }
  if (memo.size >= memoLimit) memo.clear();
  memo.set(ch, script);
  return script;
}

// A preview text can be long; its first letters say what it is written in.
const lettersRead = 256;

/** The scripts of a text's letters (its first 256), in order of appearance. */
export function letterScripts(text: string): Set<string> {
  const out = new Set<string>();
  let letters = 0;
  for (const ch of text) {
    const script = letterScript(ch);
    if (script === null) continue;
    out.add(script);
    if (++letters >= lettersRead) break;
  }
  return out;
}

/** The backend's script ids (`Font.scripts`) as Unicode script names. */
const scriptIdNames: Readonly<Record<string, readonly string[]>> = {
  latin: ["Latin"],
  greek: ["Greek"],
  cyrillic: ["Cyrillic"],
  arabic: ["Arabic"],
  hebrew: ["Hebrew"],
  devanagari: ["Devanagari"],
  bengali: ["Bengali"],
  gurmukhi: ["Gurmukhi"],
  gujarati: ["Gujarati"],
  oriya: ["Oriya"],
  tamil: ["Tamil"],
  telugu: ["Telugu"],
  kannada: ["Kannada"],
  malayalam: ["Malayalam"],
  sinhala: ["Sinhala"],
  thai: ["Thai"],
  lao: ["Lao"],
  khmer: ["Khmer"],
  myanmar: ["Myanmar"],
  tibetan: ["Tibetan"],
  georgian: ["Georgian"],
  armenian: ["Armenian"],
  ethiopic: ["Ethiopic"],
  kana: ["Hiragana", "Katakana"],
  hangul: ["Hangul"],
  han: ["Han"],
};

/**
 * The scripts a face is known to map: those of its covered script ids and
 * those of the letters of its own sample text (which the backend takes from
 * the face's character map).
 */
export function faceScripts(face: { scripts?: readonly string[] | null; sample_text?: string | null }): Set<string> {
  const out = new Set<string>();
  for (const id of face.scripts ?? []) for (const name of scriptIdNames[id] ?? []) out.add(name);
  for (const name of letterScripts(face.sample_text ?? "")) out.add(name);
  return out;
}

// Catalogue subsets that are not a script's name written in lower case.
const subsetNames: Readonly<Record<string, readonly string[]>> = {
  "latin-ext": ["Latin"],
  vietnamese: ["Latin"],
  "greek-ext": ["Greek"],
  "cyrillic-ext": ["Cyrillic"],
  japanese: ["Hiragana", "Katakana", "Han"],
  korean: ["Hangul"],
  "chinese-simplified": ["Han"],
  "chinese-traditional": ["Han"],
  "chinese-hongkong": ["Han"],
  odia: ["Oriya"],
};

const byLowerName: ReadonlyMap<string, string> = new Map(unicodeScripts.map((n) => [n.toLowerCase(), n]));

/** The scripts of a catalogue family's subsets ("ol-chiki" is Ol_Chiki); other subsets add none. */
export function subsetScripts(subsets: readonly string[]): Set<string> {
  const out = new Set<string>();
  for (const subset of subsets) {
    const names = Object.hasOwn(subsetNames, subset) ? subsetNames[subset]! : [];
    for (const name of names) out.add(name);
    const plain = byLowerName.get(subset.toLowerCase().replace(/-/g, "_"));
    if (plain !== undefined) out.add(plain);
  }
  return out;
}

/**
 * Whether a text can be drawn with what is known to be mapped: true when the
 * text has no letters, when nothing is known (`null`: no claim either way),
 * or when one of its letters is of a known script. An empty set claims that
 * no letters are mapped.
 */
export function mapsSomeLetter(text: string, known: ReadonlySet<string> | null): boolean {
  if (known === null) return true;
  const wanted = letterScripts(text);
  if (wanted.size === 0) return true;
  for (const script of wanted) if (known.has(script)) return true;
  return false;
}
