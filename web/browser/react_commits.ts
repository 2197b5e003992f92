// Which views React rendered in each commit of a page, seen through the hook React offers its
// developer tools (present in production builds too). A view is named by the class of its first
// element, since production builds shorten component names.

// Runs before the page's scripts.
export const RECORD_COMMITS = `(() => {
  const commits = [];
  let previous = new Set();
  const first_element_class = (fiber) => {
    for (let f = fiber.child; f; f = f.child) if (f.tag === 5) return String(f.stateNode.className);
    return "(none)";
  };
  window.__pivra_commits__ = commits;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) { this.renderers.set(this.renderers.size + 1, renderer); return this.renderers.size; },
    checkDCE() {},
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    // A view rendered in this commit is a fiber that did work and was not in the last committed
    // tree: a subtree React skipped keeps the very fibers of the commit before.
    onCommitFiberRoot(_id, root) {
      const seen = new Set();
      const rendered = [];
      const stack = [root.current];
      while (stack.length) {
        const f = stack.pop();
        seen.add(f);
        const is_function = f.tag === 0 || f.tag === 11 || f.tag === 14 || f.tag === 15;
        if (is_function && (f.flags & 1) && !previous.has(f)) rendered.push(first_element_class(f));
        if (f.sibling) stack.push(f.sibling);
        if (f.child) stack.push(f.child);
      }
      previous = seen;
      commits.push(rendered);
    },
  };
})();`;
