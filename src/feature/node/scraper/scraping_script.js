// Collects posts, replies or accounts from an X page into window.scrapedPosts. Injected by the
// page scraper inside a function, followed by the call that starts one collector.
window.scrapedPosts = null;
window.totalData = 0;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Hands the records to the host page's "consolePrint" channel when it has one.
function postToChannel(records) {
  if (typeof consolePrint !== 'undefined' && consolePrint && typeof consolePrint.postMessage === 'function') {
    consolePrint.postMessage(JSON.stringify({ jobId: window.currentJobId, data: records }));
  }
}

function getVal(text) {
  const last = text.slice(-1).toLowerCase();
  if (last === 'k') return parseFloat(text) * 1000;
  if (last === 'm') return parseFloat(text) * 1000000;
  return Number(text);
}

function getStats(element) {
  const buttonCount = (selector) => {
    let node = element.querySelector(selector);
    if (!node) return 0;
    for (const index of [0, 1, 0, 0, 0]) {
      node = node.children[index];
      if (!node) return 0;
    }
    const text = node.innerHTML;
    return text ? getVal(text) : 0;
  };
  let viewsCount = 0;
  const analytics = Array.from(element.querySelectorAll('a[aria-label]')).find((a) =>
    a.getAttribute('aria-label').includes('View post analytics'));
  if (analytics) {
    const text = analytics.textContent || analytics.innerText;
    viewsCount = text ? getVal(text) : 0;
  }
  return {
    likesCount: buttonCount('button[data-testid="like"]'),
    retweetsCount: buttonCount('button[data-testid="retweet"]'),
    repliesCount: buttonCount('button[data-testid="reply"]'),
    viewsCount: viewsCount,
  };
}

function getTweetPostElement() {
  return document.querySelector('div[data-testid="cellInnerDiv"]') || null;
}

function getFirstPostData(root) {
  const post = root || document.querySelector('div[data-testid="cellInnerDiv"]');
  if (!post) return null;

  const content = Array.from(post.querySelectorAll('div[data-testid="tweetText"]'))
    .map((e) => e.textContent.trim())
    .join(' ');

  const images = post.querySelectorAll('img');
  let image = images.length ? images[images.length - 1].src : '';
  if (!image || image.includes('default_profile_images')) image = '';

  const videoElement = post.querySelector('video[preload="none"]');
  const video = videoElement ? Array.from(videoElement.querySelectorAll('source')).map((s) => s.src) : [];

  const time = post.querySelector('a time');
  const postedAt = time ? time.getAttribute('datetime') : null;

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

  const socialContext = post.querySelector('[data-testid="socialContext"]');
  const isRetweet = !!(socialContext && socialContext.innerText.includes('reposted'));

  const stats = getStats(post);
  return {
    content: content,
    image: image,
    video: video,
    postedAt: postedAt,
    tweetId: tweetId,
    username: username,
    tweetUrl: href,
    isRetweet: isRetweet,
    likesCount: stats.likesCount,
    retweetsCount: stats.retweetsCount,
    repliesCount: stats.repliesCount,
    viewsCount: stats.viewsCount,
  };
}

function extractPostData(element) {
  if (!element) return null;
  return getFirstPostData(element);
}

async function runUntilSuccess(fn, wait = 5000) {
  console.log("trying....");
  for (;;) {
    try {
      return await fn();
    } catch (error) {
      console.log(error);
      console.log("Retrying in " + wait / 1000 + "s");
      await sleep(wait);
    }
  }
}

function smoothScrollToBottom(step = 2000) {
  window.scrollTo({ top: window.scrollY + step, behavior: 'smooth' });
}

function showHiddenComments() {
  document.querySelectorAll('article button[role="button"]').forEach((button) => {
    if (button.innerHTML.includes('Grok')) return;
    const article = button.closest('article');
    if (article && article.querySelector('a[href*="i/grok/share"]')) return;
    if (button.innerHTML.includes('Show')) {
      console.log("clicking button to show");
      button.click();
    }
  });
  document.querySelectorAll('div[data-testid="cellInnerDiv"] button[role="button"]').forEach((button) => {
    if (button.innerHTML.includes('Show probable spam')) {
      console.log("clicking button to show");
      button.click();
    }
  });
}

async function getFollowList(limit = 100, delay = 500) {
  console.log("Scrapping Profile Following");
  const users = [];
  const maxDepth = 10;
  for (let depth = 1; depth <= maxDepth && users.length < limit; depth++) {
    console.log("Current Depth: " + depth);
    console.log("Users Count: " + users.length);
    const cells = document.querySelectorAll('button[data-testid="UserCell"]');
    console.log("Users Cells Count: " + cells.length);
    for (const cell of cells) {
      if (users.length >= limit) break;
      const anchor = cell.querySelector('a');
      const link = anchor ? anchor.href : '';
      const username = link.split('/').pop();
      const nameElement = cell.querySelector('div[dir="ltr"] span span');
      const name = nameElement ? nameElement.innerText : '';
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
  window.scrapedPosts = users;
  postToChannel(users);
}

async function getProfilePosts(limit = 20, delay = 500) {
  console.log("Scrapping Profile Posts");
  const estimatedCommentsPerScroll = 6;
  const maxDepth = Math.ceil(limit / estimatedCommentsPerScroll);
  const maxEmptyScrolls = 3;
  const posts = new Map();
  let emptyScrolls = 0;
  let passesWithoutGrowth = 0;
  let previousCount = 0;
  for (let depth = 1; posts.size < limit && depth <= maxDepth; depth++) {
    console.log("Current Depth: " + depth);
    const cells = document.querySelectorAll('div[data-testid="cellInnerDiv"]');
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
  const records = Array.from(posts.values());
  window.scrapedPosts = records;
  postToChannel(records);
}

async function getComments(limit = 20, delay = 500) {
  console.log("Starting getComments");
  const post = await runUntilSuccess(() => {
    const element = getTweetPostElement();
    if (!element) throw new Error("Element not found");
    return element;
  });
  const stats = getStats(post);
  console.log("Stats: " + JSON.stringify(stats));
  const repliesCount = Math.min(stats.repliesCount, limit);
  let comments = document.querySelectorAll('article[data-testid="tweet"]');
  const maxDepth = Math.ceil(limit / 6);
  const maxEmptyScrolls = 3;
  console.log("Comments Length: " + comments.length);
  console.log("repliesCount: " + repliesCount);
  const records = new Map();
  let emptyScrolls = 0;
  let passesWithoutGrowth = 0;
  let previousCount = 0;
  for (let depth = 1; records.size < repliesCount && depth <= maxDepth; depth++) {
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
    comments = document.querySelectorAll('article[data-testid="tweet"]');
    console.log("New Comments Length: " + comments.length);
  }
  window.scrapedPosts = Array.from(records.values());
}
