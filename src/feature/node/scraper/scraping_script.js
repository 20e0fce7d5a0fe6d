// Collects posts, replies or accounts from an X page into window.scrapedPosts. Injected by the
// page scraper inside a function, followed by the call that starts one collector.
//
// X renders in one of two markups: the classic one, whose elements carry data-testid names, and
// x-web, with no data-testid at all, whose posts are links (data-href) around an <article> and
// whose action bar names its buttons with data-engagement-action. Every collector reads either.
// A page that shows neither (a consent wall, an error or rate-limit page) ends the collector with
// window.scrapeFailure set and window.scrapedPosts left null.
window.scrapedPosts = null;
window.totalData = 0;
window.scrapeFailure = null;

const CLASSIC = 'classic';
const XWEB = 'x-web';
const CLASSIC_CONTENT = 'div[data-testid="cellInnerDiv"], article[data-testid="tweet"], [data-testid="UserCell"], [data-testid="emptyState"]';
// An x-web post row: the link around a post's <article> (a quoted post is one inside another).
const XWEB_ROW = 'div[role="link"][data-href*="/status/"]';
const XWEB_ACCOUNT_ROW = 'main [data-timeline-entry][data-href]';
const XWEB_CONTENT = XWEB_ROW + ', [data-engagement-action], ' + XWEB_ACCOUNT_ROW;
// How long a collector waits for the page to show a markup it reads, and for a status page's
// post: the page has had five seconds to load, and the whole job has a few seconds more.
const LAYOUT_PATIENCE_MS = 2000;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Hands the records to the host page's "consolePrint" channel when it has one.
function postToChannel(records) {
  if (typeof consolePrint !== 'undefined' && consolePrint && typeof consolePrint.postMessage === 'function') {
    consolePrint.postMessage(JSON.stringify({ jobId: window.currentJobId, data: records }));
  }
}

// The markup the page shows now: CLASSIC, XWEB, or null for neither.
function pageMarkup() {
  if (document.querySelector(CLASSIC_CONTENT)) return CLASSIC;
  if (document.querySelector(XWEB_CONTENT)) return XWEB;
  return null;
}

async function waitForMarkup() {
  for (let waited = 0; !pageMarkup() && waited < LAYOUT_PATIENCE_MS; waited += 250) await sleep(250);
  return pageMarkup();
}

// Ends a collector without records: the page scraper reads why from window.scrapeFailure.
function fail(kind) {
  console.log("Scrape failed: " + kind);
  window.scrapeFailure = { kind: kind, title: document.title, href: location.href };
}

// ---- Counts, in the page's language ----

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

// ---- Reading posts: classic markup ----

// The count a classic action button shows. Its number sits five levels down (child 0, 1, 0, 0,
// 0); a button whose count has just changed also holds the number it showed before, beside the
// one it shows now (the transition container).
function classicButtonCount(element, names) {
  let node = element.querySelector(names.map((n) => 'button[data-testid="' + n + '"]').join(', '));
  if (!node) return 0;
  const shown = node.querySelector('[data-testid="app-text-transition-container"]');
  let text;
  if (shown) {
    text = shown.textContent.trim();
  } else {
    for (const index of [0, 1, 0, 0, 0]) {
      node = node.children[index];
      if (!node) return 0;
    }
    text = node.innerHTML;
  }
  return text ? getVal(text) : 0;
}

function isAnalyticsLink(a) {
  return /\/status\/[^/]+\/analytics$/.test(new URL(a.getAttribute('href'), location.href).pathname);
}

function classicViews(element) {
  const links = Array.from(element.querySelectorAll('a[href]'));
  let analytics = links.find(isAnalyticsLink);
  if (!analytics) {
    analytics = Array.from(element.querySelectorAll('a[aria-label]')).find((a) => a.getAttribute('aria-label').includes('View post analytics'));
  }
  let text = '';
  if (analytics) {
    const shown = analytics.querySelector('[data-testid="app-text-transition-container"]');
    text = shown ? shown.textContent : analytics.textContent || analytics.innerText;
  } else {
    // A post page's own post shows its views in the row of its time, outside any button or link.
    const shown = Array.from(element.querySelectorAll('[data-testid="app-text-transition-container"]')).find((e) => !e.closest('button, a'));
    if (shown) text = shown.textContent;
  }
  text = text ? text.trim() : '';
  return text ? getVal(text) : 0;
}

// Whether the social context line of a classic post says it is a repost: its words, or, whatever
// the page's language, the link to the reposting account it sits in (a pinned post's has none).
function classicIsRepost(post) {
  const context = post.querySelector('[data-testid="socialContext"]');
  if (!context) return false;
  if (context.innerText.includes('reposted')) return true;
  const link = context.closest('a[href]') || context.querySelector('a[href]');
  return !!(link && isProfilePath(link.getAttribute('href')));
}

function isProfilePath(href) {
  const path = new URL(href, location.href).pathname;
  return /^\/[A-Za-z0-9_]{1,50}\/?$/.test(path);
}

// The text of an X Article, which a post shows as a card (a labelled badge, its title and the
// start of its text) instead of the post's own text.
function articleText(post, ignore) {
  const badge = Array.from(post.querySelectorAll('[role="img"]')).find((e) =>
    e.querySelector('svg') && e.textContent.trim() && !(ignore && e.closest(ignore)));
  if (!badge) return '';
  const following = Array.from(post.querySelectorAll('[dir="auto"]')).filter((e) =>
    (badge.compareDocumentPosition(e) & Node.DOCUMENT_POSITION_FOLLOWING) && !badge.contains(e) && !(ignore && e.closest(ignore)) &&
    !e.parentElement.closest('[dir="auto"]'));
  return following.map((e) => e.textContent.trim()).filter((t) => t).join(' ');
}

function classicPostData(post) {
  let content = Array.from(post.querySelectorAll('div[data-testid="tweetText"]'))
    .map((e) => e.textContent.trim())
    .join(' ');
  if (!content) content = articleText(post, '[data-testid="User-Name"], [data-testid="socialContext"], button, [role="group"]');

  const time = post.querySelector('a time');
  const statusLink = post.querySelector('a[href*="/status/"]');
  const href = statusLink ? statusLink.getAttribute('href') : null;
  let tweetId = null;
  let username = null;
  if (href !== null) {
    const afterStatus = href.indexOf('status/') >= 0 ? href.substring(href.indexOf('status/') + 'status/'.length) : '';
    tweetId = afterStatus.split('/')[0];
    const parts = href.split('/');
    username = parts[1] ? parts[1] : null;
  }
  return postRecord({
    content: content,
    post: post,
    video: videoSources(post.querySelector('video[preload="none"]')),
    postedAt: time ? time.getAttribute('datetime') : null,
    tweetId: tweetId,
    username: username,
    tweetUrl: href,
    isRetweet: classicIsRepost(post),
    stats: classicStats(post),
  });
}

function classicStats(element) {
  return {
    likesCount: classicButtonCount(element, ['like', 'unlike']),
    retweetsCount: classicButtonCount(element, ['retweet', 'unretweet']),
    repliesCount: classicButtonCount(element, ['reply']),
    viewsCount: classicViews(element),
  };
}

// ---- Reading posts: x-web markup ----

// The elements of `root` that belong to its own post, not to a post quoted inside it.
function ownElements(root, selector) {
  return Array.from(root.querySelectorAll(selector)).filter((e) => {
    const row = e.closest(XWEB_ROW);
    return !row || row === root || row.contains(root);
  });
}

// The address of an x-web post: its row's data-href, or (the post of a status page, which is no
// link) its own links to itself.
function xwebPostPath(root) {
  const own = root.getAttribute('data-href');
  if (own) return own;
  for (const a of ownElements(root, 'a[href*="/status/"]')) {
    const m = new URL(a.getAttribute('href'), location.href).pathname.match(/^\/[^/]+\/status\/[^/]+/);
    if (m) return m[0];
  }
  return null;
}

// When a post was made, from its id: X's ids carry their time (milliseconds since X's epoch,
// above the low 22 bits), since late 2010.
function timeFromId(id) {
  if (!/^\d{15,20}$/.test(id || '')) return null;
  const ms = Number(BigInt(id) >> 22n) + 1288834974657;
  return new Date(ms).toISOString();
}

function xwebCount(root, action) {
  const element = ownElements(root, '[data-engagement-action="' + action + '"]')[0];
  const text = element ? element.textContent.trim() : '';
  return text ? getVal(text) : 0;
}

function xwebStats(root) {
  const analytics = ownElements(root, 'a[href]').find(isAnalyticsLink);
  const views = analytics ? analytics.textContent.trim() : '';
  return {
    likesCount: xwebCount(root, 'like'),
    retweetsCount: xwebCount(root, 'retweet'),
    repliesCount: xwebCount(root, 'reply'),
    viewsCount: views ? getVal(views) : 0,
  };
}

function xwebPostData(root) {
  const href = xwebPostPath(root);
  const parts = href ? href.split('/') : [];
  const tweetId = href && parts[2] === 'status' ? parts[3] || null : null;
  // The post's text blocks (and a quoted post's), each marked with its language.
  let content = Array.from(root.querySelectorAll('[lang]'))
    .filter((e) => !e.parentElement.closest('[lang]') || !root.contains(e.parentElement.closest('[lang]')))
    .map((e) => e.textContent.trim())
    .join(' ');
  if (!content) content = articleText(root, '[role="group"], button, a[href]:not([href*="/status/"])');
  const time = ownElements(root, 'time[datetime]')[0];
  // A video's sources, or its own address when it names no source.
  const videoElement = root.querySelector('video');
  let video = videoSources(videoElement);
  if (!video.length && videoElement && videoElement.getAttribute('src')) video = [videoElement.src];
  // A repost names the reposting account above the post's <article>.
  const article = root.tagName === 'ARTICLE' ? root : root.querySelector('article');
  const context = ownElements(root, 'a[href]').filter((a) => !(article && article.contains(a)) && isProfilePath(a.getAttribute('href')));
  return postRecord({
    content: content,
    post: root,
    video: video,
    postedAt: time ? time.getAttribute('datetime') : timeFromId(tweetId),
    tweetId: tweetId,
    username: parts[1] ? parts[1] : null,
    tweetUrl: href,
    isRetweet: context.length > 0,
    stats: xwebStats(root),
  });
}

// The top-level post rows of an x-web page, in document order (quoted posts are inside them).
function xwebRows() {
  return Array.from(document.querySelectorAll(XWEB_ROW)).filter((row) => row.querySelector('article') && !row.parentElement.closest(XWEB_ROW + ', article'));
}

// The post a status page is about, in x-web: the <article> that is no row's.
function xwebFocalPost() {
  return Array.from(document.querySelectorAll('article')).find((a) => !a.closest(XWEB_ROW)) || null;
}

// ---- Records, whatever the markup ----

function videoSources(video) {
  return video ? Array.from(video.querySelectorAll('source')).map((s) => s.src) : [];
}

function postRecord(p) {
  const images = p.post.querySelectorAll('img');
  let image = images.length ? images[images.length - 1].src : '';
  if (!image || image.includes('default_profile_images')) image = '';
  return {
    content: p.content,
    image: image,
    video: p.video,
    postedAt: p.postedAt,
    tweetId: p.tweetId,
    username: p.username,
    tweetUrl: p.tweetUrl,
    isRetweet: p.isRetweet,
    likesCount: p.stats.likesCount,
    retweetsCount: p.stats.retweetsCount,
    repliesCount: p.stats.repliesCount,
    viewsCount: p.stats.viewsCount,
  };
}

function getStats(element) {
  return pageMarkup() === XWEB ? xwebStats(element) : classicStats(element);
}

// The post a status page is about: in the classic markup the article that is not focusable from
// the timeline (tabindex -1), else the first cell; in x-web the article that is no row's.
function getTweetPostElement() {
  if (pageMarkup() === XWEB) return xwebFocalPost() || xwebRows()[0] || null;
  return document.querySelector('article[data-testid="tweet"][tabindex="-1"]') || document.querySelector('div[data-testid="cellInnerDiv"]') ||
    document.querySelector('article[data-testid="tweet"]') || null;
}

function getFirstPostData(root) {
  const markup = pageMarkup();
  const post = root || (markup === XWEB ? xwebRows()[0] : document.querySelector('div[data-testid="cellInnerDiv"]'));
  if (!post) return null;
  return markup === XWEB ? xwebPostData(post) : classicPostData(post);
}

function extractPostData(element) {
  if (!element) return null;
  return getFirstPostData(element);
}

// The rows of a timeline: classic cells (or, on a page of bare posts, the posts), x-web rows.
function timelineRows() {
  const markup = pageMarkup();
  if (markup === XWEB) return xwebRows();
  if (markup !== CLASSIC) return [];
  const cells = document.querySelectorAll('div[data-testid="cellInnerDiv"]');
  return Array.from(cells.length ? cells : document.querySelectorAll('article[data-testid="tweet"]'));
}

// The posts of a status page: its own post and the replies.
function statusPosts() {
  if (pageMarkup() !== XWEB) return Array.from(document.querySelectorAll('article[data-testid="tweet"]'));
  const focal = xwebFocalPost();
  return (focal ? [focal] : []).concat(xwebRows());
}

// Runs `fn` until it stops throwing, `wait` ms apart, at most `tries` times (then the last error
// is thrown).
async function runUntilSuccess(fn, wait = 5000, tries = Infinity) {
  console.log("trying....");
  for (let attempt = 1; ; attempt++) {
    try {
      return await fn();
    } catch (error) {
      console.log(error);
      if (attempt >= tries) throw error;
      console.log("Retrying in " + wait / 1000 + "s");
      await sleep(wait);
    }
  }
}

function smoothScrollToBottom(step = 2000) {
  window.scrollTo({ top: window.scrollY + step, behavior: 'smooth' });
}

// Clicks the buttons of `selector` that show more, but none about Grok nor one beside a Grok share
// link in the element around it (`around`).
function clickShowButtons(selector, around) {
  document.querySelectorAll(selector).forEach((button) => {
    if (button.innerHTML.includes('Grok')) return;
    const holder = button.closest(around);
    if (holder && holder.querySelector('a[href*="i/grok/share"]')) return;
    if (button.innerHTML.includes('Show')) {
      console.log("clicking button to show");
      button.click();
    }
  });
}

function showHiddenComments() {
  if (pageMarkup() === XWEB) {
    // The buttons of the page's rows and posts.
    clickShowButtons('main [data-timeline-entry] button, article button', '[data-timeline-entry], article');
    return;
  }
  clickShowButtons('article button[role="button"]', 'article');
  document.querySelectorAll('div[data-testid="cellInnerDiv"] button[role="button"]').forEach((button) => {
    if (button.innerHTML.includes('Show probable spam')) {
      console.log("clicking button to show");
      button.click();
    }
  });
}

// The account rows of a follow list: classic user cells, x-web list rows without a post.
function accountRows() {
  if (pageMarkup() === XWEB) return Array.from(document.querySelectorAll(XWEB_ACCOUNT_ROW)).filter((row) => !row.querySelector('article'));
  return Array.from(document.querySelectorAll('button[data-testid="UserCell"]'));
}

function accountOf(cell) {
  if (pageMarkup() === XWEB) {
    const link = new URL(cell.getAttribute('data-href'), location.href).href;
    const nameElement = cell.querySelector('a[href] [dir="auto"]');
    return { link: link, name: nameElement ? nameElement.innerText.trim() : '' };
  }
  const anchor = cell.querySelector('a');
  const nameElement = cell.querySelector('div[dir="ltr"] span span');
  return { link: anchor ? anchor.href : '', name: nameElement ? nameElement.innerText : '' };
}

async function getFollowList(limit = 100, delay = 500) {
  console.log("Scrapping Profile Following");
  await waitForMarkup();
  const users = [];
  const maxDepth = 10;
  let unreadPasses = 0;
  for (let depth = 1; depth <= maxDepth && users.length < limit; depth++) {
    console.log("Current Depth: " + depth);
    console.log("Users Count: " + users.length);
    const cells = accountRows();
    console.log("Users Cells Count: " + cells.length);
    // A page that still shows neither markup after three passes will not.
    if (!cells.length && !pageMarkup() && ++unreadPasses >= 3) break;
    for (const cell of cells) {
      if (users.length >= limit) break;
      const { link, name } = accountOf(cell);
      const username = link.split('/').pop();
      console.log(name);
      if (!link || !name) continue;
      if (users.some((u) => u.link === link && u.name === name)) continue;
      const images = cell.querySelectorAll('img');
      const image = images.length ? images[images.length - 1].src : '';
      users.push({ link: link, username: username, name: name, image: image });
    }
    window.scrollBy(0, 1000);
    await sleep(delay);
    if (users.length >= limit) break;
  }
  if (!users.length && !pageMarkup()) return fail('unknownLayout');
  window.scrapedPosts = users;
  postToChannel(users);
}

async function getProfilePosts(limit = 20, delay = 500) {
  console.log("Scrapping Profile Posts");
  await waitForMarkup();
  const estimatedCommentsPerScroll = 6;
  const maxDepth = Math.ceil(limit / estimatedCommentsPerScroll);
  const maxEmptyScrolls = 3;
  const posts = new Map();
  let emptyScrolls = 0;
  let passesWithoutGrowth = 0;
  let previousCount = 0;
  for (let depth = 1; posts.size < limit && depth <= maxDepth; depth++) {
    console.log("Current Depth: " + depth);
    const cells = timelineRows();
    if (cells.length === 0) {
      emptyScrolls++;
      if (emptyScrolls >= maxEmptyScrolls) {
        console.log("No more posts found, stopping.");
        break;
      }
    } else {
      emptyScrolls = 0;
    }
    for (const cell of cells) {
      if (posts.size >= limit) break;
      const record = extractPostData(cell);
      if (record && record.tweetId) posts.set(record.tweetId, record);
    }
    smoothScrollToBottom();
    await sleep(delay);
    if (posts.size === previousCount) {
      passesWithoutGrowth++;
      if (passesWithoutGrowth >= maxEmptyScrolls) {
        console.log("No more post found, stopping.");
        break;
      }
    } else {
      passesWithoutGrowth = 0;
    }
    previousCount = posts.size;
    window.totalData = posts.size;
    console.log("Last Total Data: " + posts.size);
  }
  if (!posts.size && !pageMarkup()) return fail('unknownLayout');
  const records = Array.from(posts.values());
  window.scrapedPosts = records;
  postToChannel(records);
}

async function getComments(limit = 20, delay = 500) {
  console.log("Starting getComments");
  let post;
  try {
    post = await runUntilSuccess(() => {
      const element = getTweetPostElement();
      if (!element) throw new Error("Element not found");
      return element;
    }, 500, LAYOUT_PATIENCE_MS / 500 + 1);
  } catch (error) {
    return fail(pageMarkup() ? 'postNotFound' : 'unknownLayout');
  }
  const stats = getStats(post);
  console.log("Stats: " + JSON.stringify(stats));
  const repliesCount = Math.min(stats.repliesCount, limit);
  let comments = statusPosts();
  const maxDepth = Math.ceil(limit / 6);
  const maxEmptyScrolls = 3;
  console.log("Comments Length: " + comments.length);
  console.log("repliesCount: " + repliesCount);
  const records = new Map();
  let emptyScrolls = 0;
  let passesWithoutGrowth = 0;
  let previousCount = 0;
  // The first pass always runs: a post without replies is still read.
  for (let depth = 1; (depth === 1 || records.size < repliesCount) && depth <= maxDepth; depth++) {
    console.log("Current Depth: " + depth);
    if (comments.length === 0) {
      emptyScrolls++;
      if (emptyScrolls >= maxEmptyScrolls) {
        console.log("No more comments found, stopping.");
        break;
      }
    } else {
      emptyScrolls = 0;
    }
    for (const comment of comments) {
      const record = getFirstPostData(comment);
      records.set(record.tweetId, record);
    }
    if (records.size === previousCount) {
      passesWithoutGrowth++;
      if (passesWithoutGrowth >= maxEmptyScrolls) {
        console.log("No more comments found, stopping.");
        break;
      }
    } else {
      passesWithoutGrowth = 0;
    }
    previousCount = records.size;
    window.totalData = records.size;
    console.log("Last Total Data: " + records.size);
    smoothScrollToBottom();
    await sleep(delay);
    showHiddenComments();
    comments = statusPosts();
    console.log("New Comments Length: " + comments.length);
  }
  window.scrapedPosts = Array.from(records.values());
}
