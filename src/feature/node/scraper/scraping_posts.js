// Part of the scraping script (DesktopScrapService::scrapingScript): a post's record, read from
// either markup.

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
