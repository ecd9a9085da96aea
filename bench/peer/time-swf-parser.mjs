// Times the TypeScript SWF parser of npm (swf-parser) on movie files, for bench_movie_io's
// comparison: for each path given on the command line, one line "path<TAB>microseconds" with the
// median time of one parse, or "path<TAB>error" when it does not parse. A compressed ("CWS")
// movie is inflated first, so the figure is the parser's own, as ours is.
//
// Usage: node time-swf-parser.mjs MOVIE.swf...   (swf-parser is looked for in tools/npm)
import { readFileSync } from "node:fs";
import { inflateSync } from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";
import path from "node:path";

const here = path.dirname(fileURLToPath(import.meta.url));
const parserPath = path.join(here, "..", "..", "tools", "npm", "node_modules", "swf-parser", "lib", "index.mjs");
const { parseSwf } = await import(pathToFileURL(parserPath).href);

function plainMovie(bytes) {
  if (bytes.length < 8 || bytes[0] !== 0x43) return bytes;  // 'C'
  const body = inflateSync(bytes.subarray(8));
  const plain = new Uint8Array(8 + body.length);
  plain.set(bytes.subarray(0, 8));
  plain[0] = 0x46;  // 'F'
  plain.set(body, 8);
  return plain;
}

for (const file of process.argv.slice(2)) {
  let bytes;
  try {
    bytes = plainMovie(new Uint8Array(readFileSync(file)));
    parseSwf(bytes);
  } catch (e) {
    console.log(`${file}\terror`);
    continue;
  }
  // Runs until 20 ms have gone (at least 5); the median run.
  const runs = [];
  const start = process.hrtime.bigint();
  while (runs.length < 5 || (runs.length < 1000 && process.hrtime.bigint() - start < 20_000_000n)) {
    const t0 = process.hrtime.bigint();
    parseSwf(bytes);
    runs.push(Number(process.hrtime.bigint() - t0) / 1000);
  }
  runs.sort((a, b) => a - b);
  console.log(`${file}\t${runs[runs.length >> 1]}`);
}
