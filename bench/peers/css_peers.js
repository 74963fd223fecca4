// The peers of bench/bench_css.cpp: csstree.parse and lightningcss.transform over the same style
// sheets, each timed inside this one node process over many iterations.
//
// Inputs are found as bench_css finds them: bootstrap.css in $QV_BENCH_CSS_DIR (else in the
// bootstrap package installed here) and every *.css file in $QV_BENCH_CORPUS_CSS. Each tool
// starts from the file's bytes (csstree: decoding to a string is part of the timed work), as
// bench_css does. lightningcss.transform runs with minify: false and, as it stops at the first
// syntax error by default, again with errorRecovery: true for a sheet it rejects (marked
// "recovered"). Every figure is the median of $QV_BENCH_REPETITIONS runs of at least
// $QV_BENCH_MIN_TIME seconds each, after a warm-up run of the same length (scripts/bench_css.sh
// asks for one run per round and compares the rounds itself).
//
// Output: JSON in the shape of Google Benchmark's --benchmark_format=json (one entry per tool and
// file, named BM_<Tool>_ParseCompile/<file>, with bytes_per_second and real_time in
// microseconds), written to the file given as first argument or to stdout; a readable line per
// entry goes to stderr.
'use strict';

const fs = require('fs');
const path = require('path');
const csstree = require('css-tree');
const lightningcss = require('lightningcss');

const MIN_TIME_S = Number(process.env.QV_BENCH_MIN_TIME || 0.5);  // per repetition
const REPETITIONS = Number(process.env.QV_BENCH_REPETITIONS || 3);

function inputs() {
  const list = [];
  const cssDir = process.env.QV_BENCH_CSS_DIR ||
      path.join(__dirname, 'node_modules', 'bootstrap', 'dist', 'css');
  const bootstrap = path.join(cssDir, 'bootstrap.css');
  if (fs.existsSync(bootstrap)) list.push({name: 'bootstrap.css', bytes: fs.readFileSync(bootstrap)});
  const corpus = process.env.QV_BENCH_CORPUS_CSS;
  if (corpus && fs.existsSync(corpus)) {
    const names = fs.readdirSync(corpus).filter((n) => n.endsWith('.css')).sort();
    for (const n of names) {
      const bytes = fs.readFileSync(path.join(corpus, n));
      if (bytes.length > 0) list.push({name: n, bytes});
    }
  }
  return list;
}

// Runs fn until at least MIN_TIME_S has passed; returns seconds per iteration.
function timeOnce(fn) {
  let iterations = 0;
  const start = process.hrtime.bigint();
  const limit = BigInt(Math.round(MIN_TIME_S * 1e9));
  let elapsed = 0n;
  do {
    fn();
    ++iterations;
    elapsed = process.hrtime.bigint() - start;
  } while (elapsed < limit);
  return {perIteration: Number(elapsed) / 1e9 / iterations, iterations};
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const tools = [
  {
    name: 'CSSTree',
    run: (input) => csstree.parse(input.bytes.toString('utf8')),
  },
  {
    name: 'LightningCSS',
    run: (input) => lightningcss.transform({filename: input.name, code: input.bytes, minify: false}),
    // Sheets that the strict parser rejects (IE hacks, CDATA markers in <style> blocks) are read
    // again with its error recovery on; such entries are marked "recovered".
    retry: (input) => lightningcss.transform(
        {filename: input.name, code: input.bytes, minify: false, errorRecovery: true}),
  },
];

function main() {
  const list = inputs();
  if (list.length === 0) {
    process.stderr.write('css_peers: no input; run npm ci here or set QV_BENCH_CORPUS_CSS\n');
    process.exit(1);
  }
  const benchmarks = [];
  for (const input of list) {
    for (const tool of tools) {
      const name = `BM_${tool.name}_ParseCompile/${input.name}`;
      let fn = () => tool.run(input);
      let error = null;
      let recovered = false;
      try {
        timeOnce(fn);  // warm-up: lets the JIT compile the parser before it is timed
      } catch (e) {
        error = String(e && e.message ? e.message : e).split('\n')[0];
        if (tool.retry) {
          fn = () => tool.retry(input);
          try {
            timeOnce(fn);
            error = null;
            recovered = true;
          } catch (e2) {
            error = String(e2 && e2.message ? e2.message : e2).split('\n')[0];
          }
        }
      }
      if (error) {
        benchmarks.push({name, error_occurred: true, error_message: error});
        process.stderr.write(`${name}  ERROR ${error}\n`);
        continue;
      }
      const times = [];
      let iterations = 0;
      for (let r = 0; r < REPETITIONS; ++r) {
        const t = timeOnce(fn);
        times.push(t.perIteration);
        iterations += t.iterations;
      }
      const seconds = median(times);
      const bytesPerSecond = input.bytes.length / seconds;
      benchmarks.push({
        name,
        run_type: 'aggregate',
        aggregate_name: 'median',
        iterations,
        real_time: seconds * 1e6,
        time_unit: 'us',
        bytes_per_second: bytesPerSecond,
        bytes: input.bytes.length,
        label: recovered ? 'recovered' : '',
      });
      process.stderr.write(`${name}  ${(seconds * 1e6).toFixed(1)} us  ${(bytesPerSecond / 1e6).toFixed(2)} MB/s` +
                           `${recovered ? '  (recovered)' : ''}\n`);
    }
  }
  const out = JSON.stringify({context: {executable: 'node ' + process.version}, benchmarks}, null, 2);
  if (process.argv[2]) fs.writeFileSync(process.argv[2], out + '\n');
  else process.stdout.write(out + '\n');
}

main();
