// Part of the scraping script (DesktopScrapService::scrapingScript): counts as X writes them, read
// in the page's language.

// Languages whose decimal separator is a comma (their thousands separator is a dot or a space).
const DECIMAL_COMMA = new Set(['af', 'az', 'be', 'bg', 'bs', 'ca', 'cs', 'da', 'de', 'el', 'es', 'et', 'eu', 'fi', 'fr', 'gl', 'hr', 'hu',
  'hy', 'id', 'is', 'it', 'ka', 'kk', 'ky', 'lt', 'lv', 'mk', 'mn', 'nb', 'nl', 'nn', 'no', 'pl', 'pt', 'ro', 'ru', 'sk', 'sl', 'sq', 'sr',
  'sv', 'tr', 'uk', 'uz', 'vi']);
// The short forms of large numbers, longest first within a language. `lang`: the languages that
// write it so (null: any page); a language's own forms are tried before the forms of any page.
const COUNT_UNITS = [
  { lang: ['de'], unit: 'Tsd.', times: 1e3 }, { lang: ['de'], unit: 'Mio.', times: 1e6 }, { lang: ['de'], unit: 'Mrd.', times: 1e9 },
  { lang: ['es', 'pt', 'ca', 'gl'], unit: 'mil', times: 1e3 }, { lang: ['es'], unit: 'mill.', times: 1e6 },
  { lang: ['pt'], unit: 'mi', times: 1e6 }, { lang: ['pt'], unit: 'bi', times: 1e9 },
  { lang: ['fr'], unit: 'Md', times: 1e9 }, { lang: ['it'], unit: 'Mln', times: 1e6 }, { lang: ['it'], unit: 'Mld', times: 1e9 },
  { lang: ['nl'], unit: 'mln.', times: 1e6 }, { lang: ['nl'], unit: 'mld.', times: 1e9 },
  { lang: ['pl'], unit: 'tys.', times: 1e3 }, { lang: ['pl'], unit: 'mln', times: 1e6 }, { lang: ['pl'], unit: 'mld', times: 1e9 },
  { lang: ['ru'], unit: 'тыс.', times: 1e3 }, { lang: ['ru', 'uk'], unit: 'млрд', times: 1e9 }, { lang: ['ru', 'uk'], unit: 'млн', times: 1e6 },
  { lang: ['uk'], unit: 'тис.', times: 1e3 },
  { lang: ['tr'], unit: 'B', times: 1e3 }, { lang: ['tr'], unit: 'Mn', times: 1e6 }, { lang: ['tr'], unit: 'Mr', times: 1e9 },
  { lang: ['id', 'ms'], unit: 'rb', times: 1e3 }, { lang: ['id', 'ms'], unit: 'jt', times: 1e6 },
  { lang: ['ko'], unit: '천', times: 1e3 }, { lang: ['ko'], unit: '만', times: 1e4 }, { lang: ['ko'], unit: '억', times: 1e8 },
  { lang: ['hi'], unit: 'हज़ार', times: 1e3 }, { lang: ['hi'], unit: 'लाख', times: 1e5 }, { lang: ['hi'], unit: 'क॰', times: 1e7 },
  { lang: ['ar'], unit: 'ألف', times: 1e3 }, { lang: ['ar'], unit: 'مليون', times: 1e6 },
  { lang: null, unit: '万', times: 1e4 }, { lang: null, unit: '萬', times: 1e4 },
  { lang: null, unit: '億', times: 1e8 }, { lang: null, unit: '亿', times: 1e8 }, { lang: null, unit: '千', times: 1e3 },
  { lang: null, unit: 'Tsd.', times: 1e3 }, { lang: null, unit: 'Mio.', times: 1e6 }, { lang: null, unit: 'mil', times: 1e3 },
  { lang: null, unit: 'K', times: 1e3 }, { lang: null, unit: 'k', times: 1e3 },
  { lang: null, unit: 'M', times: 1e6 }, { lang: null, unit: 'm', times: 1e6 },
  { lang: null, unit: 'B', times: 1e9 }, { lang: null, unit: 'b', times: 1e9 },
];

function pageLanguage() {
  return (document.documentElement.getAttribute('lang') || '').trim().toLowerCase();
}

// The short form at the start of `rest` (the text after a number), if any: a unit made of
// letters must not run on into a word ("13 Views" has none).
function countUnit(rest, lang) {
  const base = lang.split('-')[0];
  const fits = (u) => {
    if (!rest.startsWith(u.unit)) return false;
    const next = rest.charAt(u.unit.length);
    const wordLike = /\p{L}$/u.test(u.unit) && !/[\p{Script=Han}\p{Script=Hangul}]/u.test(u.unit);
    return !wordLike || !next || !/\p{L}/u.test(next);
  };
  return COUNT_UNITS.find((u) => u.lang && u.lang.includes(base) && fits(u)) || COUNT_UNITS.find((u) => !u.lang && fits(u)) || null;
}

// A count as the page writes it ("12", "1.2K", "1.234", "1,2 Tsd.", "4.1万 查看", "29.9K Views"),
// read in the page's language `language` (its <html lang> unless a language code is given). A
// text that does not start with a number gives NaN (which the record's JSON writes as null).
function getVal(text, language) {
  const lang = typeof language === 'string' ? language.trim().toLowerCase() : pageLanguage();
  let t = String(text)
    .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[\u06F0-\u06F9]/g, (d) => String(d.charCodeAt(0) - 0x06F0))
    .replace(/[\u200e\u200f\u061c]/g, '')
    .trim();
  const match = t.match(/^(\d(?:[\d.,'\u066B\u066C\u00a0\u202f\u2009 ]*\d)?)\s*(.*)$/su);
  if (!match) return NaN;
  const unit = countUnit(match[2], lang);
  const digits = match[1].replace(/[\s'\u066C\u00a0\u202f\u2009]/g, '').replace(/\u066B/g, '.');
  let decimal = '.';
  if (lang) {
    decimal = DECIMAL_COMMA.has(lang.split('-')[0]) ? ',' : '.';
  } else {
    // No language named: with both separators the last one is the decimal one; a single kind is
    // a thousands separator when it comes more than once, or once before three digits on a count
    // without a short form.
    const last = Math.max(digits.lastIndexOf('.'), digits.lastIndexOf(','));
    if (last >= 0) {
      const separator = digits.charAt(last);
      const other = separator === '.' ? ',' : '.';
      const grouping = digits.indexOf(other) < 0 && (digits.split(separator).length > 2 || (!unit && digits.length - last - 1 === 3));
      decimal = grouping ? other : separator;
    }
  }
  const thousands = decimal === ',' ? '.' : ',';
  const number = Number(digits.split(thousands).join('').replace(decimal, '.'));
  return unit ? Math.round(number * unit.times) : number;
}
