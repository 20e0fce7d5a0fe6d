// Collects posts, replies or accounts from an X page into window.scrapedPosts. Injected by the
// page scraper inside a function, followed by the call that starts one collector; the posts'
// records are read by scraping_posts.js and their counts by scraping_counts.js, which follow this
// text in the injection.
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

// Whether a button is about Grok (its name, its icon) or sits beside a Grok share link in the element
// around it (`around`): those are left alone.
function isGrokButton(button, around) {
  if (button.innerHTML.includes('Grok') || button.querySelector('[data-icon*="grok"]')) return true;
  const holder = button.closest(around);
  return !!(holder && holder.querySelector('a[href*="i/grok"]'));
}

// The buttons that reveal more replies, found by their place whatever the page's language: the one
// button of a timeline row that holds no post, no account and no link (a row beside a Grok link
// is Grok's), and neither a toggle nor a menu.
function revealButtons() {
  const xweb = pageMarkup() === XWEB;
  const rows = document.querySelectorAll(xweb ? 'main [data-timeline-entry]' : 'div[data-testid="cellInnerDiv"]');
  const found = [];
  for (const row of rows) {
    if (row.hasAttribute('data-href')) continue;
    if (row.querySelector(xweb ? 'article, [data-href]' : 'article[data-testid="tweet"], [data-testid="UserCell"]')) continue;
    if (row.querySelector('a[href]:not([href*="i/grok"])')) continue;
    const buttons = Array.from(new Set(row.querySelectorAll('button, [role="button"]')));
    if (buttons.length !== 1) continue;
    const button = buttons[0];
    if (button.hasAttribute('aria-pressed') || button.hasAttribute('aria-haspopup')) continue;
    if (!isGrokButton(button, xweb ? '[data-timeline-entry]' : 'div[data-testid="cellInnerDiv"]')) found.push(button);
  }
  return found;
}

function showHiddenComments() {
  const clicked = new Set();
  const click = (button) => {
    if (clicked.has(button)) return;
    clicked.add(button);
    console.log("clicking button to show");
    button.click();
  };
  revealButtons().forEach(click);
  // And, by their English words, the buttons inside posts that show more of them.
  const xweb = pageMarkup() === XWEB;
  const around = xweb ? '[data-timeline-entry], article' : 'article';
  document.querySelectorAll(xweb ? 'main [data-timeline-entry] button, article button' : 'article button[role="button"]').forEach((button) => {
    if (button.isConnected && button.innerHTML.includes('Show') && !isGrokButton(button, around)) click(button);
  });
  if (xweb) return;
  document.querySelectorAll('div[data-testid="cellInnerDiv"] button[role="button"]').forEach((button) => {
    if (button.isConnected && button.innerHTML.includes('Show probable spam')) click(button);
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
