// The live page of kelvaro-statsd: asks the server every POLL_MS for what arrived since its
// last answer (reports, refused posts, A/B requests) and puts it on top of the tables. The
// server answers a burst in pages, oldest page first; while it says there is more, the page
// asks again at once and puts the burst's newest rows on the table when the last page is in.
// Older reports than the table holds come page by page from the "older reports" button.
// Everything from a post is shown as text (textContent), never as markup.
'use strict';

const POLL_MS = 250;
const KEEP_ROWS = 1000;     // rows kept per table; older ones leave the page
const CHART_MINUTES = 30;
const FRESH_MS = 1500;      // a new row stands out this long

const state = {
  after: { reports: 0, refused: 0, ab: 0 },
  events: new Set(),
  catchUp: { reports: [], refused: [], ab: [] },
  eventsDirty: false,
  eventListTimer: 0,
  eventListAt: 0,
  // Rows that older pages added: the reports table keeps that many more.
  pagedRows: 0,
  minutes: [],
  now: Date.now(),
  failures: 0,
};

const $ = (id) => document.getElementById(id);

function cell(text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function tag(text, className) {
  const td = document.createElement('td');
  const span = document.createElement('span');
  span.className = 'tag ' + (className || '');
  span.textContent = text;
  td.appendChild(span);
  return td;
}

function two(n) { return String(n).padStart(2, '0'); }

function timeText(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
    `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}.${String(d.getMilliseconds()).padStart(3, '0')}`;
}

// Pretty JSON when the text is JSON, else the text itself.
function bodyText(text) {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch (e) {
    return text;
  }
}

// A row that opens (and closes) a detail row under it with `detail()`'s text.
function addClickable(tr, columns, detail) {
  tr.classList.add('row', 'fresh');
  setTimeout(() => tr.classList.remove('fresh'), FRESH_MS);
  tr.addEventListener('click', () => {
    const next = tr.nextElementSibling;
    if (next && next.classList.contains('detail')) {
      next.remove();
      tr.classList.remove('open');
      return;
    }
    const row = document.createElement('tr');
    row.className = 'detail';
    const td = document.createElement('td');
    td.colSpan = columns;
    const pre = document.createElement('pre');
    pre.textContent = detail();
    td.appendChild(pre);
    row.appendChild(td);
    tr.after(row);
    tr.classList.add('open');
  });
  return tr;
}

// Puts the rows (newest first) on top of the table, keeping at most KEEP_ROWS.
function prepend(tableId, rows) {
  if (rows.length === 0) return;
  const tbody = $(tableId).tBodies[0];
  const fragment = document.createDocumentFragment();
  for (const tr of rows) fragment.appendChild(tr);
  tbody.insertBefore(fragment, tbody.firstChild);
  let count = 0;
  const keep = KEEP_ROWS + (tableId === 'reports' ? state.pagedRows : 0);
  for (const tr of Array.from(tbody.rows)) {
    if (tr.classList.contains('row') && ++count > keep) {
      const next = tr.nextElementSibling;
      if (next && next.classList.contains('detail')) next.remove();
      tr.remove();
    }
  }
  $(tableId + '-empty').hidden = true;
}

function reportRow(r) {
  const tr = document.createElement('tr');
  tr.dataset.protocol = String(r.protocol);
  tr.dataset.event = r.event;
  tr.dataset.id = String(r.id);
  tr.append(cell(timeText(r.received_ms)), cell(String(r.protocol)), cell(r.event || '-', 'event'),
    tag(r.encrypted ? 'encrypted' : 'plain', r.encrypted ? 'encrypted' : ''), cell(String(r.id)));
  return addClickable(tr, 5, () => bodyText(r.body));
}

function refusedRow(p) {
  const tr = document.createElement('tr');
  tr.classList.add('refused');
  tr.dataset.id = String(p.id);
  const reason = cell(p.reason, 'reason');
  const path = document.createElement('div');
  path.className = 'path';
  path.textContent = `${p.encrypted ? 'encrypted' : 'plain'} post to ${p.path}`;
  reason.appendChild(path);
  tr.append(cell(timeText(p.received_ms)), tag(String(p.status), 'bad'), reason);
  return addClickable(tr, 3, () => (p.body === '' ? '(empty body)' : bodyText(p.body)));
}

function abRow(a) {
  const tr = document.createElement('tr');
  tr.dataset.id = String(a.id);
  tr.append(cell(timeText(a.received_ms)), tag(String(a.status), a.status === 200 ? 'ok' : 'bad'),
    cell(a.signature_valid ? 'valid' : 'bad'));
  return addClickable(tr, 3,
    () => `query: ${a.query}\n\n` + (a.plan ? bodyText(a.plan) : '(no plan answered)'));
}

// Adds the events not seen yet to the filter. The list is rebuilt at most once a second (and
// at once when someone opens it), so thousands of new names cost the page one rebuild, not
// one per answer or per name.
const EVENT_LIST_MS = 1000;

function addEventOptions(events) {
  for (const event of events) {
    if (!event || state.events.has(event)) continue;
    state.events.add(event);
    state.eventsDirty = true;
  }
  if (state.eventsDirty && !state.eventListTimer)
    state.eventListTimer = setTimeout(rebuildEventList, Math.max(0, state.eventListAt + EVENT_LIST_MS - Date.now()));
}

function rebuildEventList() {
  clearTimeout(state.eventListTimer);
  state.eventListTimer = 0;
  if (!state.eventsDirty) return;
  state.eventsDirty = false;
  state.eventListAt = Date.now();
  const select = $('filter-event');
  const chosen = select.value;
  const fragment = document.createDocumentFragment();
  fragment.appendChild(new Option('all', ''));
  for (const value of Array.from(state.events).sort()) fragment.appendChild(new Option(value, value));
  select.replaceChildren(fragment);
  select.value = chosen;
}

function applyFilters() {
  const protocol = $('filter-protocol').value;
  const event = $('filter-event').value;
  for (const tr of $('reports').tBodies[0].rows) {
    if (!tr.classList.contains('row')) continue;
    const shown = (!protocol || tr.dataset.protocol === protocol) && (!event || tr.dataset.event === event);
    tr.hidden = !shown;
    const next = tr.nextElementSibling;
    if (next && next.classList.contains('detail')) next.hidden = !shown;
  }
}

const SVG = 'http://www.w3.org/2000/svg';

function svg(name, attributes, text) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
  if (text !== undefined) node.textContent = text;
  return node;
}

// Bars per minute for the last CHART_MINUTES minutes: reports below, refused stacked on top.
function drawChart() {
  const chart = $('chart');
  // One unit of the drawing is one pixel of the page, so the text keeps its size.
  const W = Math.max(300, chart.clientWidth || 900), H = 160, left = 40, bottom = 22, top = 8;
  chart.setAttribute('viewBox', `0 0 ${W} ${H}`);
  const lastMinute = Math.floor(state.now / 60000) * 60000;
  const first = lastMinute - (CHART_MINUTES - 1) * 60000;
  const byMinute = new Map(state.minutes.map((m) => [m.minute_ms, m]));
  let most = 1;
  for (const m of state.minutes) most = Math.max(most, m.reports + m.refused);
  const scale = (H - bottom - top) / most;
  const slot = (W - left) / CHART_MINUTES;
  chart.replaceChildren();
  chart.appendChild(svg('line', { class: 'axis', x1: left, y1: H - bottom, x2: W, y2: H - bottom }));
  chart.appendChild(svg('text', { x: left - 6, y: top + 10, 'text-anchor': 'end' }, String(most)));
  chart.appendChild(svg('text', { x: left - 6, y: H - bottom, 'text-anchor': 'end' }, '0'));
  for (let i = 0; i < CHART_MINUTES; ++i) {
    const minute = first + i * 60000;
    const m = byMinute.get(minute) || { reports: 0, refused: 0 };
    const x = left + i * slot + 2;
    const reportsHeight = m.reports * scale;
    const refusedHeight = m.refused * scale;
    const g = svg('g', { 'data-minute': minute });
    const title = svg('title', {}, `${timeText(minute).slice(11, 16)}: ${m.reports} reports, ${m.refused} refused`);
    g.appendChild(title);
    if (m.reports > 0)
      g.appendChild(svg('rect', { class: 'bar', x, y: H - bottom - reportsHeight, width: slot - 4, height: reportsHeight }));
    if (m.refused > 0)
      g.appendChild(svg('rect', { class: 'bar refused', x, y: H - bottom - reportsHeight - refusedHeight,
        width: slot - 4, height: refusedHeight }));
    chart.appendChild(g);
    if (i % 5 === 0 || i === CHART_MINUTES - 1)
      chart.appendChild(svg('text', { x: x + (slot - 4) / 2, y: H - 6, 'text-anchor': 'middle' },
        timeText(minute).slice(11, 16)));
  }
}

function setStatus(stateName, text) {
  const status = $('status');
  status.dataset.state = stateName;
  status.textContent = text;
}

async function poll() {
  const query = new URLSearchParams({
    reports: state.after.reports, refused: state.after.refused, ab: state.after.ab,
  });
  try {
    const answer = await fetch('/live/api/feed?' + query, { cache: 'no-store' });
    if (!answer.ok) throw new Error('status ' + answer.status);
    const feed = await answer.json();
    state.failures = 0;
    state.more = Boolean(feed.more);
    state.now = feed.now;
    state.minutes = feed.minutes;
    addEventOptions(feed.reports.map((r) => r.event));
    // While a burst comes in page by page, only its newest rows are kept back and put on
    // the table once, with the last page: the older ones are reached with the pager.
    for (const [table, rows, make] of [['reports', feed.reports, reportRow], ['refused', feed.refused, refusedRow],
      ['ab', feed.ab, abRow]]) {
      const waiting = rows.concat(state.catchUp[table]).slice(0, KEEP_ROWS);
      if (feed.more) {
        state.catchUp[table] = waiting;
      } else {
        state.catchUp[table] = [];
        prepend(table, waiting.map(make));
      }
    }
    if (feed.reports.length) state.after.reports = feed.reports[0].id;
    if (feed.refused.length) state.after.refused = feed.refused[0].id;
    if (feed.ab.length) state.after.ab = feed.ab[0].id;
    if (feed.reports.length) applyFilters();
    updatePager();
    drawChart();
    $('totals').textContent = `${feed.totals.reports} reports stored, ${feed.totals.refused} posts refused`;
    setStatus('live', 'live · ' + timeText(feed.now).slice(11, 19));
  } catch (e) {
    state.failures += 1;
    setStatus('down', 'server not answering (' + e.message + ')');
  }
  // Back off a little while the server is away, so a stopped server costs the page nothing.
  setTimeout(poll, state.failures ? Math.min(5000, POLL_MS * 2 ** state.failures) : state.more ? 0 : POLL_MS);
}

// The pager shows while the table's oldest report is not the first ever stored (reports are
// numbered from 1 and never deleted).
function updatePager() {
  const shown = $('reports').tBodies[0].querySelectorAll('tr.row');
  $('older').hidden = shown.length === 0 || Number(shown[shown.length - 1].dataset.id) <= 1;
}

// The next page of reports older than the oldest in the table, put at its end.
async function loadOlder() {
  const button = $('older');
  const tbody = $('reports').tBodies[0];
  const shown = tbody.querySelectorAll('tr.row');
  if (shown.length === 0) return;
  const oldest = Number(shown[shown.length - 1].dataset.id);
  button.disabled = true;
  try {
    const answer = await fetch('/live/api/older?' + new URLSearchParams({ before: oldest }), { cache: 'no-store' });
    if (!answer.ok) throw new Error('status ' + answer.status);
    const page = await answer.json();
    state.pagedRows += page.reports.length;
    addEventOptions(page.reports.map((r) => r.event));
    const fragment = document.createDocumentFragment();
    for (const r of page.reports) fragment.appendChild(reportRow(r));
    tbody.appendChild(fragment);
    applyFilters();
    updatePager();
  } catch (e) {
    setStatus('down', 'older reports not answered (' + e.message + ')');
  } finally {
    button.disabled = false;
  }
}

document.addEventListener('DOMContentLoaded', () => {
  $('filter-protocol').addEventListener('change', applyFilters);
  $('filter-event').addEventListener('change', applyFilters);
  for (const opening of ['focus', 'mousedown'])
    $('filter-event').addEventListener(opening, rebuildEventList);
  window.addEventListener('resize', drawChart);
  $('older').addEventListener('click', loadOlder);
  drawChart();
  poll();
});
