// Renders PDF files with pdf.js in headless Chromium and fails on anything a
// reader would notice: a console error or pdf.js warning, an exception in the
// page, a failed request, a page count other than qpdf's, a blank page, a
// bookmark or link that leads nowhere, or missing text.
//
//   node render_pdfs.mjs --pdf FILE [--password PW] [--text TEXT]... [--wrong-password PW]
//                        [--pdf FILE ...]...
//
// The options after a --pdf apply to that file. --wrong-password checks that
// pdf.js refuses the password. Exits with 1 when any file has a problem.

import { spawnSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const kChromium = "/usr/bin/chromium";
const kDeadlineMs = 240_000;
const here = path.dirname(fileURLToPath(import.meta.url));
const pdfjsRoot = path.join(here, "node_modules", "pdfjs-dist");

function usage(message) {
  console.error(`render_pdfs: ${message}`);
  process.exit(2);
}

function parseArgs(argv) {
  const cases = [];
  for (let i = 0; i < argv.length; ++i) {
    const option = argv[i];
    const value = argv[++i];
    if (value === undefined) usage(`${option} needs a value`);
    if (option === "--pdf") {
      cases.push({ file: path.resolve(value), password: undefined, texts: [], wrongPasswords: [] });
      continue;
    }
    const current = cases.at(-1);
    if (!current) usage(`${option} before any --pdf`);
    if (option === "--password") current.password = value;
    else if (option === "--text") current.texts.push(value);
    else if (option === "--wrong-password") current.wrongPasswords.push(value);
    else usage(`unknown option ${option}`);
  }
  if (cases.length === 0) usage("no --pdf given");
  return cases;
}

// The page count qpdf reads, or null (with the reason in problems) when qpdf
// finds fault with the file: its exit code 3 means it had to repair it.
function qpdfPageCount(file, password, problems) {
  const args = ["--show-npages", file];
  if (password !== undefined) args.unshift(`--password=${password}`);
  const run = spawnSync("qpdf", args, { encoding: "utf8" });
  if (run.status !== 0) {
    problems.push(`qpdf --show-npages exits with ${run.status}: ${(run.stderr || String(run.error)).trim()}`);
    return null;
  }
  return Number(run.stdout.trim());
}

const kContentTypes = {
  ".html": "text/html; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".pdf": "application/pdf",
};

// Serves the viewer page, pdf.js and its data files, and the PDFs under
// test (as /pdf/<case number>); nothing else.
function startServer(cases) {
  const resolveUrl = (url) => {
    const pathname = decodeURIComponent(new URL(url, "http://localhost").pathname);
    if (pathname === "/") return path.join(here, "viewer.html");
    const pdf = /^\/pdf\/(\d+)$/.exec(pathname);
    if (pdf) return cases[Number(pdf[1])]?.file ?? null;
    if (pathname.startsWith("/pdfjs/")) {
      const file = path.normalize(path.join(pdfjsRoot, pathname.slice("/pdfjs/".length)));
      return file.startsWith(pdfjsRoot + path.sep) ? file : null;
    }
    return null;
  };
  const server = http.createServer(async (request, response) => {
    const file = resolveUrl(request.url);
    try {
      if (!file) throw new Error("not served");
      const body = await readFile(file);
      const type = kContentTypes[path.extname(file)] ?? "application/octet-stream";
      response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
      response.end(body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found\n");
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

// Everything the browser says that points at a broken file or a broken page.
function watch(page, problems) {
  page.on("console", (message) => {
    const text = message.text();
    const type = message.type();
    // pdf.js reports what it had to repair or skip as "Warning: ...".
    if (type === "error" || text.startsWith("Warning:"))
      problems.push(`console ${type}: ${text}`);
    else console.log(`  [console ${type}] ${text}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) =>
    problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()} for ${response.url()}`);
  });
  page.on("crash", () => problems.push("the page crashed"));
}

function describeCase(c) {
  return `${path.basename(c.file)}${c.password !== undefined ? ` (password "${c.password}")` : ""}`;
}

async function checkCase(page, index, c, problems) {
  const url = `/pdf/${index}`;
  const expectedPages = qpdfPageCount(c.file, c.password, problems);
  const result = await page.evaluate(([u, pw]) => window.checkPdf(u, pw), [url, c.password]);
  console.log(`  ${result.numPages} pages, ${result.outline.length} bookmarks, ${result.links.length} links`);
  if (expectedPages !== null && result.numPages !== expectedPages)
    problems.push(`pdf.js counts ${result.numPages} pages, qpdf ${expectedPages}`);
  result.pages.forEach((p, i) => {
    console.log(`  page ${i + 1}: ${p.width}x${p.height}, ${p.inked} inked pixels`);
    if (p.inked === 0) problems.push(`page ${i + 1} renders blank`);
  });
  const leadsToPage = (target) => Number.isInteger(target) && target >= 1 && target <= result.numPages;
  for (const entry of result.outline) {
    if (!leadsToPage(entry.page) && !entry.url)
      problems.push(`bookmark "${entry.title}" leads to ${entry.page}`);
  }
  for (const link of result.links) {
    if (!leadsToPage(link.target) && !link.url)
      problems.push(`link on page ${link.page} leads to ${link.target}`);
  }
  const text = result.pages.map((p) => p.text).join("\n");
  for (const wanted of c.texts) {
    if (!text.includes(wanted)) problems.push(`the text does not contain "${wanted}"`);
  }
  for (const wrong of c.wrongPasswords) {
    const outcome = await page.evaluate(([u, pw]) => window.tryPassword(u, pw), [url, wrong]);
    if (outcome !== "PasswordException")
      problems.push(`with the wrong password "${wrong}" pdf.js gives ${outcome}, not PasswordException`);
  }
}

async function main() {
  const cases = parseArgs(process.argv.slice(2));
  const deadline = setTimeout(() => {
    console.error(`render_pdfs: no verdict after ${kDeadlineMs / 1000} s`);
    process.exit(1);
  }, kDeadlineMs);

  const server = await startServer(cases);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: kChromium,
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--disable-quic",
      "--no-first-run", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--disable-extensions",
    ],
  });
  let failed = 0;
  try {
    for (const [index, c] of cases.entries()) {
      console.log(`${describeCase(c)}:`);
      // A fresh page per file, so that one file's messages are never laid
      // at another's door.
      const page = await browser.newPage();
      const problems = [];
      watch(page, problems);
      try {
        await page.goto(`${origin}/`);
        await page.waitForFunction(() => window.viewerReady === true);
        await checkCase(page, index, c, problems);
      } catch (error) {
        problems.push(`error: ${error.message}`);
      }
      await page.close();
      for (const problem of problems) console.log(`  PROBLEM: ${problem}`);
      if (problems.length > 0) ++failed;
    }
  } finally {
    await browser.close();
    server.close();
    clearTimeout(deadline);
  }

  console.log(`${cases.length - failed} of ${cases.length} files read cleanly`);
  return failed === 0 ? 0 : 1;
}

process.exitCode = await main();
