// The plots of cardctl's report, drawn from the page's data (the element #report-data) with
// dygraphs. Text from the recording reaches the page through textContent alone, never as markup.
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('report-data').textContent);
  var colours = {call: '#1f5fbf', failed: '#c0182a', pet: '#2a8f3a', timeout: '#e07b00',
                 note: '#7a3fa0'};
  var timePlots = [];
  var syncing = false;

  function element(tag, className, text) {
    var made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function seconds(s) { return s.toFixed(3) + ' s'; }

  function microseconds(us) {
    if (us >= 1e6) return (us / 1e6).toFixed(3) + ' s';
    if (us >= 1e3) return (us / 1e3).toFixed(3) + ' ms';
    return us + ' \u00b5s';
  }

  // Every time plot shows the window the last one zoomed or panned to.
  function showWindow(range, except) {
    syncing = true;
    timePlots.forEach(function (plot) {
      if (plot !== except) plot.updateOptions({dateWindow: range});
    });
    syncing = false;
  }

  // An axis's number: 1.5k, 2M.
  function shortNumber(value) {
    if (value >= 1e6) return +(value / 1e6).toPrecision(3) + 'M';
    if (value >= 1e3) return +(value / 1e3).toPrecision(3) + 'k';
    return String(+value.toPrecision(3));
  }

  // Each point as a bar from the plot's bottom, a few pixels wide.
  function drawBars(e) {
    var context = e.drawingContext;
    var bottom = e.plotArea.y + e.plotArea.h;
    context.fillStyle = e.color;
    e.points.forEach(function (point) {
      context.fillRect(point.canvasx - 2, point.canvasy, 4, bottom - point.canvasy);
    });
  }

  function drawMarks(marks) {
    return function (canvas, area, g) {
      var range = g.xAxisRange();
      marks.forEach(function (mark) {
        if (mark[0] < range[0] || mark[0] > range[1]) return;
        var x = Math.round(g.toDomXCoord(mark[0])) + 0.5;
        canvas.strokeStyle = colours[mark[1]];
        canvas.lineWidth = mark[1] === 'failed' || mark[1] === 'note' ? 2 : 1;
        canvas.beginPath();
        canvas.moveTo(x, area.y);
        canvas.lineTo(x, area.y + area.h);
        canvas.stroke();
      });
    };
  }

  // The mark nearest to `x`, within a few pixels of the plot.
  function markNear(g, marks, x) {
    var range = g.xAxisRange();
    var reach = (range[1] - range[0]) / 100;
    var best = null;
    marks.forEach(function (mark) {
      var off = Math.abs(mark[0] - x);
      if (off <= reach && (best === null || off < Math.abs(best[0] - x))) best = mark;
    });
    return best;
  }

  // A plot on the session's time axis, its marks drawn under the values; the cursor's line
  // says the values at the cursor and the mark under it.
  function timePlot(parent, rows, labels, marks, options, describe) {
    var box = element('div', 'plot');
    var chart = element('div', 'chart');
    var readout = element('div', 'readout', 'point at a value to read it; drag to zoom, ' +
                          'shift-drag to pan, double-click for the whole session');
    box.appendChild(chart);
    box.appendChild(readout);
    parent.appendChild(box);
    var settings = {
      labels: labels,
      xlabel: 'seconds from the recording\u2019s start',
      dateWindow: [0, data.endS],
      legend: 'never',
      axes: {y: {axisLabelFormatter: shortNumber}},
      underlayCallback: drawMarks(marks),
      highlightCallback: function (event, x, points, row) {
        var mark = markNear(plot, marks, x);
        readout.textContent = describe(row) + (mark ? ' \u2014 ' + seconds(mark[0]) + ': ' +
                                               mark[2] : '');
      },
      drawCallback: function (g, initial) {
        if (!initial && !syncing) showWindow(g.xAxisRange(), g);
      }
    };
    Object.keys(options).forEach(function (key) { settings[key] = options[key]; });
    var plot = new Dygraph(chart, rows, settings);
    timePlots.push(plot);
    return plot;
  }

  function markList(parent, marks, leftOut) {
    var list = element('ol', 'marks');
    marks.forEach(function (mark) {
      var item = element('li', 'mark ' + mark[1]);
      item.dataset.at = mark[0];
      item.appendChild(element('span', 'at', seconds(mark[0])));
      item.appendChild(element('span', 'what', mark[2]));
      item.addEventListener('click', function () {
        var half = Math.max(data.endS / 50, 0.01);
        showWindow([Math.max(0, mark[0] - half), mark[0] + half], null);
      });
      list.appendChild(item);
    });
    parent.appendChild(list);
    if (leftOut > 0) parent.appendChild(element('p', 'left-out', leftOut + ' more not listed'));
  }

  // Drawn in place, so that each plot takes the page's width.
  function cardSection(parent, card) {
    var section = element('section', 'card');
    section.id = 'card-' + card.card;
    parent.appendChild(section);
    var total = card.rate.reduce(function (sum, bucket) { return sum + bucket[1]; }, 0);
    var heading = element('h2', null, 'card ' + card.card + ', ' + card.kind + ': ');
    heading.appendChild(element('span', 'interrupts', total + ' interrupts'));
    section.appendChild(heading);
    var marks = card.marks.concat(data.notes);

    section.appendChild(element('h3', null, 'Interrupts a second' +
        (card.rateWidthS > 1 ? ', averaged over ' + card.rateWidthS + ' s' : '')));
    var rates = card.rate.map(function (b) { return [b[0], b[1] / card.rateWidthS]; });
    timePlot(section, rates, ['s', 'interrupts a second'], marks,
             {stepPlot: true, fillGraph: true, includeZero: true}, function (row) {
               var b = card.rate[row];
               return seconds(b[0]) + ' to ' + seconds(b[0] + card.rateWidthS) + ': ' + b[1] +
                      (b[1] === 1 ? ' interrupt' : ' interrupts');
             });

    section.appendChild(element('h3', null, 'Re-arm gaps: a wait\u2019s return with an ' +
                                'interrupt to the next wait\u2019s call'));
    if (card.gaps.length === 0) {
      section.appendChild(element('p', 'none', 'no wait followed an interrupt'));
    } else {
      section.appendChild(element('p', 'figures', card.gapCount + ' gaps; median ' +
          microseconds(card.median) + ', 99th percentile ' + microseconds(card.p99) +
          ', worst ' + microseconds(card.worst) +
          (card.gapWidthUs > 1 ? '; over time, the longest of each ' +
           microseconds(card.gapWidthUs) : '')));
      var longest = card.gaps.map(function (b) { return [b[0], b[1]]; });
      timePlot(section, longest, ['s', 'longest re-arm gap (\u00b5s)'], marks,
               {drawPoints: true, strokeWidth: 0, pointSize: 2, includeZero: true},
               function (row) {
                 var b = card.gaps[row];
                 return seconds(b[0]) + ': ' + b[2] + (b[2] === 1 ? ' gap of ' : ' gaps, the ' +
                        'longest ') + microseconds(b[1]);
               });
      var box = element('div', 'plot histogram');
      var chart = element('div', 'chart');
      var readout = element('div', 'readout', 'how many gaps were how long');
      box.appendChild(chart);
      box.appendChild(readout);
      section.appendChild(box);
      // A log axis has no 0: the gaps under a microsecond stand at 1.
      var bins = card.histogram.map(function (bin) { return [Math.max(bin[0], 1), bin[1]]; });
      var shortest = bins[0][0];
      var longestBin = bins[bins.length - 1][0];
      new Dygraph(chart, bins, {
        labels: ['\u00b5s', 'gaps'],
        xlabel: 're-arm gap, \u00b5s (each bar the gaps up to its length)',
        legend: 'never',
        // Both axes logarithmic: a single gap of the worst length stands beside millions.
        logscale: true,
        axes: {x: {logscale: true}, y: {axisLabelFormatter: shortNumber}},
        dateWindow: [shortest / 1.5, longestBin * 1.5],
        // From below 1, so that a bar of one gap shows.
        valueRange: [0.5, 2 * Math.max.apply(null, bins.map(function (bin) { return bin[1]; }))],
        plotter: drawBars,
        highlightCallback: function (event, x, points, row) {
          var bin = card.histogram[row];
          readout.textContent = bin[1] + (bin[1] === 1 ? ' gap' : ' gaps') + ' up to ' +
                                microseconds(bin[0]);
        }
      });
    }
    section.appendChild(element('h3', null, 'Marked on the time axes'));
    markList(section, card.marks, card.marksLeftOut);
  }

  var cards = document.getElementById('cards');
  data.cards.forEach(function (card) { cardSection(cards, card); });
  var notes = document.getElementById('notes');
  markList(notes, data.notes, data.notesLeftOut);
  document.getElementById('whole').addEventListener('click', function () {
    showWindow([0, data.endS], null);
  });
  // What the page drew, for a reader that checks it.
  document.body.dataset.plots = Array.prototype.filter.call(
      document.querySelectorAll('.plot'), function (plot) {
        return plot.querySelector('canvas') !== null;
      }).length;
  document.body.dataset.readyMs = Math.round(performance.now());
})();
