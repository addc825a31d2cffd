// Fills the sidebar's "On this page" list with links to the page's second-
// and third-level headings, or removes the sidebar when there are none.
document.addEventListener("DOMContentLoaded", function () {
  var toc = document.getElementById("toc");
  if (!toc) return;
  var list = document.createElement("ul");
  list.className = "nav nav-pills flex-column";
  document.querySelectorAll("main h2[id], main h3[id]").forEach(function (heading) {
    if (heading.hasAttribute("data-toc-skip")) return;
    var link = document.createElement("a");
    link.className = "nav-link";
    link.href = "#" + heading.id;
    link.textContent = heading.textContent;
    var item = document.createElement("li");
    item.className = heading.tagName === "H3" ? "nav-item ms-3" : "nav-item";
    item.appendChild(link);
    list.appendChild(item);
  });
  if (list.children.length > 0) toc.appendChild(list); else toc.remove();
});
